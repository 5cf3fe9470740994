/* platform/gl_calls.h - the program's GL surface, written once: every GL 1.1, GL_ARB_multitexture
 * and GLU call the program or a layer below it (platform/gles2, the unit tests' recording GL, the
 * benchmark's recorder) defines or forwards, with its published signature. Each list is an X-macro:
 * a user defines X(return type, name, (parameters), (arguments), in_begin) and expands the list,
 * so a new call is one line here. in_begin says what GL does with the call between glBegin and
 * glEnd, and what platform/gles2 checks before it hands a call on (gles2_entry_points.cpp):
 *   `allowed`   GL takes it there; it needs a current context.
 *   `error`     GL raises GL_INVALID_OPERATION there and nothing else happens.
 *   `none`      allowed anywhere and needs no context: GLU's quadric objects.
 *
 * Include <GL/gl.h> and <GL/glu.h> (or render/gl_profile.h) first; this file declares nothing. */
#ifndef NIGHTWALK_PLATFORM_GL_CALLS_H
#define NIGHTWALK_PLATFORM_GL_CALLS_H

/* clang-format off */

/* GL 1.1: state, queries, matrices, immediate mode, lights and materials, textures. */
#define NIGHTWALK_GL_CALLS(X) \
    X(void, glEnable, (GLenum cap), (cap), error) \
    X(void, glDisable, (GLenum cap), (cap), error) \
    X(GLboolean, glIsEnabled, (GLenum cap), (cap), error) \
    X(void, glShadeModel, (GLenum mode), (mode), error) \
    X(void, glClearColor, (GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha), (red, green, blue, alpha), error) \
    X(void, glClearDepth, (GLclampd depth), (depth), error) \
    X(void, glDepthFunc, (GLenum func), (func), error) \
    X(void, glHint, (GLenum target, GLenum mode), (target, mode), error) \
    X(void, glClear, (GLbitfield mask), (mask), error) \
    X(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height), error) \
    X(void, glLightfv, (GLenum light, GLenum pname, const GLfloat* params), (light, pname, params), error) \
    X(void, glMaterialfv, (GLenum face, GLenum pname, const GLfloat* params), (face, pname, params), allowed) \
    X(void, glGetIntegerv, (GLenum pname, GLint* params), (pname, params), error) \
    X(const GLubyte*, glGetString, (GLenum name), (name), error) \
    X(GLenum, glGetError, (void), (), error) \
    X(void, glMatrixMode, (GLenum mode), (mode), error) \
    X(void, glLoadIdentity, (void), (), error) \
    X(void, glPushMatrix, (void), (), error) \
    X(void, glPopMatrix, (void), (), error) \
    X(void, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), error) \
    X(void, glRotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z), error) \
    X(void, glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), error) \
    X(void, glMultMatrixf, (const GLfloat* m), (m), error) \
    X(void, glColor3f, (GLfloat red, GLfloat green, GLfloat blue), (red, green, blue), allowed) \
    X(void, glColor4f, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha), allowed) \
    X(void, glNormal3f, (GLfloat nx, GLfloat ny, GLfloat nz), (nx, ny, nz), allowed) \
    X(void, glTexCoord2f, (GLfloat s, GLfloat t), (s, t), allowed) \
    X(void, glBegin, (GLenum mode), (mode), error) \
    X(void, glEnd, (void), (), allowed) \
    X(void, glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), allowed) \
    X(void, glGenTextures, (GLsizei n, GLuint* textures), (n, textures), error) \
    X(void, glBindTexture, (GLenum target, GLuint texture), (target, texture), error) \
    X(void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param), error) \
    X(void, glPixelStorei, (GLenum pname, GLint param), (pname, param), error) \
    X(void, glTexImage2D, (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const GLvoid* pixels), (target, level, internalformat, width, height, border, format, type, pixels), error) \
    X(void, glGetTexLevelParameteriv, (GLenum target, GLint level, GLenum pname, GLint* params), (target, level, pname, params), error)

/* GL_ARB_multitexture: reached through wglGetProcAddress, never linked by name. */
#define NIGHTWALK_GL_ARB_CALLS(X) \
    X(void, glActiveTextureARB, (GLenum unit), (unit), error) \
    X(void, glMultiTexCoord2fARB, (GLenum unit, GLfloat s, GLfloat t), (unit, s, t), allowed)

/* GLU: projection, view and quadric spheres. */
#define NIGHTWALK_GLU_CALLS(X) \
    X(void, gluPerspective, (GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar), (fovy, aspect, zNear, zFar), error) \
    X(void, gluLookAt, (GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY, GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ), (eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ), error) \
    X(GLUquadric*, gluNewQuadric, (void), (), none) \
    X(void, gluDeleteQuadric, (GLUquadric* quad), (quad), none) \
    X(void, gluSphere, (GLUquadric* quad, GLdouble radius, GLint slices, GLint stacks), (quad, radius, slices, stacks), error)

/* clang-format on */

#endif
