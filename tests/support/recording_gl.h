// tests/support/recording_gl.h - a recording OpenGL/GLU for unit tests, linked in place of Mesa.
// It keeps the GL state that matters per context and a call log; the fake platform drives the
// context hooks below from wglCreateContext / wglMakeCurrent / wglDeleteContext.
#pragma once

#include "platform/gl_calls.h"
#include "render/gl_profile.h"

// ---- Context hooks, called by the fake platform (platform/fake) ----
// A new context with GL's initial state; returns its id (never 0).
int rec_create_context();
// Makes a context current (0: none). GL calls without a current context are ignored, as GLVND does.
void rec_make_current(int context_id);
void rec_delete_context(int context_id);
int rec_current_context();

// The ARB entry points that the fake's wglGetProcAddress hands out: rec_glActiveTextureARB, ...
#define REC_ARB_ENTRY(ret, name, params, args, in_begin) ret APIENTRY rec_##name params;
NIGHTWALK_GL_ARB_CALLS(REC_ARB_ENTRY)
#undef REC_ARB_ENTRY

// ---- Inspection API for tests ----
// Vectors and matrices are single precision as GL keeps them; matrices column-major as GL's:
// element (row r, column c) is m[c * 4 + r].

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct RecVec4 {
    float x, y, z, w;
};

struct RecMat4 {
    float m[16];
};

// Per texture unit (0 and 1): what glActiveTextureARB selects.
struct RecUnit {
    bool texture_2d;   // GL_TEXTURE_2D enabled on this unit
    GLuint binding;    // texture bound to GL_TEXTURE_2D on this unit
    RecVec4 texcoord;  // current s, t, r, q of this unit
};

// A texture object; level 0 is the only level recorded (others are logged as faults).
struct RecTexture {
    GLuint name;
    bool bound_ever;               // has been bound at least once
    GLint min_filter, mag_filter;  // GL defaults: GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR
    GLint wrap_s, wrap_t;          // GL default: GL_REPEAT
    int parameter_calls;           // glTexParameteri calls that reached this object
    int image_uploads;             // glTexImage2D calls that reached this object (level 0)
    bool has_image;                // level 0 was given with valid arguments
    GLsizei width, height;         // of the last level-0 upload
    GLint internal_format, border;
    GLenum format, type;
    int unpack_alignment;               // GL_UNPACK_ALIGNMENT in force at that upload
    size_t row_stride;                  // bytes between row starts, as GL computes it from the alignment
    size_t bytes_read;                  // bytes GL reads from the block: stride * (height - 1) + one row
    const void* source;                 // the pointer the caller passed (compare only; it may be freed)
    uint64_t checksum;                  // FNV-1a 64 over the bytes_read bytes (0 when source is null)
    std::vector<unsigned char> pixels;  // copy of those bytes, read as GL would read them
};

// One light; position is in eye coordinates: transformed by the modelview current at glLightfv.
struct RecLight {
    bool enabled;
    RecVec4 ambient, diffuse, specular, position;
    int calls;  // glLightfv calls on this light
};

// One face's material as last set by glMaterialfv (colour-material tracking is not applied).
struct RecMaterial {
    RecVec4 ambient, diffuse, specular, emission;
    float shininess;
};

// A matrix stack; top is stack.back(); GL's depth limit applies.
struct RecStack {
    std::vector<RecMat4> stack;
    size_t limit;
    const RecMat4& top() const
    {
        return stack.back();
    }
};

// The arguments of the last gluPerspective, exactly as passed.
struct RecPerspective {
    bool set;
    double fovy, aspect, z_near, z_far;
    GLenum matrix_mode;  // the matrix it was applied to
};

// The arguments of the last gluLookAt, exactly as passed.
struct RecLookAt {
    bool set;
    double eye_x, eye_y, eye_z, center_x, center_y, center_z, up_x, up_y, up_z;
    GLenum matrix_mode;
};

// Everything tracked for one context.
struct RecContext {
    int id;
    std::set<GLenum> enabled;  // capabilities other than GL_TEXTURE_2D (per unit below)
    int active_unit;           // 0 or 1
    RecUnit units[2];
    std::map<GLuint, RecTexture> textures;  // 0 is the default texture object
    GLuint next_texture_name;               // what glGenTextures hands out next (1, 2, 3, ...)
    RecVec4 color;                          // current colour
    RecVec4 normal;                         // current normal
    GLenum matrix_mode;
    RecStack modelview, projection, texture_matrix[2];
    RecLight lights[8];  // GL_LIGHT0 + i
    RecMaterial front, back;
    GLenum shade_model;
    RecVec4 clear_color;
    double clear_depth;
    GLenum depth_func;
    std::map<GLenum, GLenum> hints;     // target -> mode, GL_DONT_CARE when absent
    GLint viewport[4];                  // x, y, width, height
    GLsizei proxy_width, proxy_height;  // level 0 of GL_PROXY_TEXTURE_2D: 0 x 0 when refused
    int unpack_alignment, pack_alignment;
    RecPerspective perspective;
    RecLookAt look_at;
    bool in_begin;    // between glBegin and glEnd
    GLenum error;     // first GL error since creation or rec_clear_error, else GL_NO_ERROR
    int error_count;  // every GL error raised

    // GL_TEXTURE_2D answers for the active unit, as glIsEnabled does.
    bool is_enabled(GLenum cap) const;
    // The texture object with that name, or null.
    const RecTexture* texture(GLuint name) const;
    // The texture bound on a unit (0 or 1), or null when that name has no object.
    const RecTexture* bound(int unit) const;
    // The current modelview / projection matrix.
    const RecMat4& modelview_top() const
    {
        return modelview.top();
    }
    const RecMat4& projection_top() const
    {
        return projection.top();
    }
    // Depth of the modelview stack (1 when nothing is pushed).
    size_t modelview_depth() const
    {
        return modelview.stack.size();
    }
};

// One vertex as glVertex3f saw it.
struct RecVertex {
    RecVec4 object;  // as passed, w = 1
    RecVec4 eye;     // modelview * object
    RecVec4 marked;  // inverse(marker) * eye: scene coordinates once a marker is set
    RecVec4 color;
    RecVec4 texcoord[2];  // unit 0 and unit 1
    RecVec4 normal;
};

// Marks a sphere in rec_primitives(); glBegin modes are GL_POINTS .. GL_POLYGON.
constexpr GLenum REC_SPHERE = 0x10000;

// A glBegin/glEnd pair, or one gluSphere.
struct RecPrimitive {
    GLenum mode;         // GL_QUADS, GL_POLYGON, ... or REC_SPHERE
    int frame;           // glClear calls before it since the log was cleared, minus 1
    size_t call_index;   // its glBegin (or gluSphere) in rec_calls()
    bool closed;         // glEnd seen (always true for spheres)
    RecMat4 modelview;   // at glBegin / gluSphere; it cannot change inside
    int active_unit;     // at glBegin
    GLuint bound[2];     // textures bound on units 0 and 1 at glBegin
    bool texture_2d[2];  // GL_TEXTURE_2D on units 0 and 1 at glBegin
    bool lighting;       // GL_LIGHTING at glBegin
    RecVec4 color;       // current colour at glBegin
    std::vector<RecVertex> vertices;
    // Spheres only: the centre as a vertex at the object origin (its colour, coordinates and the
    // normal current before the sphere), the arguments and the quadric.
    RecVertex centre;
    double radius;
    GLint slices, stacks;
    const void* quadric;
};

// One logged call.
struct RecCall {
    const char* name;  // "glVertex3f", "gluSphere", "glActiveTextureARB", ...
    int context;       // current context id, 0 when none (the call was ignored)
    int frame;         // as in RecPrimitive
    int argc;
    double args[10];  // numeric arguments in order; enums and names as numbers
    // "glColor3f 0.745 0.745 0.745": the name and the arguments, %g.
    std::string text() const;
};

// The normal gluSphere leaves with default quadric settings, as Mesa's GLU does: that of the
// last vertex it emits, (0, sin a, cos a) with a = pi * j / stacks, j = stacks - 2 (j = stacks - 1
// for 2 stacks, 0 for 1), in float. For 20 stacks: (0, 0.309017, -0.951057).
RecVec4 rec_sphere_last_normal(GLint stacks);

// The current context's state (an empty context with id 0 when none is current).
const RecContext& rec_state();
// Another live context's state, or null.
const RecContext* rec_context(int context_id);
// Clears the error flag of the current context.
void rec_clear_error();

// Primitives and spheres since the last rec_clear_log, in order.
const std::vector<RecPrimitive>& rec_primitives();
// Only those of one kind (a glBegin mode or REC_SPHERE), optionally of one frame (-2: any).
std::vector<const RecPrimitive*> rec_primitives_of(GLenum mode, int frame = -2);
// Calls since the last rec_clear_log, in order.
const std::vector<RecCall>& rec_calls();
// Forgets calls, primitives, faults and frame numbering; GL state stays.
void rec_clear_log();
// Calls of that name since the last clear (with or without a context).
size_t rec_count(const char* name);
// Calls of that name in one frame (frame numbers as in RecCall; -1: before the first glClear).
size_t rec_count_in_frame(const char* name, int frame);
// glClear calls since the last clear: frames begin at each one.
int rec_frame_count();
// Index in rec_calls() of the first call of each frame (its glClear).
std::vector<size_t> rec_frame_starts();
// Calls made while no context was current (they changed nothing).
size_t rec_count_without_context();
// Misuse noticed (GL errors, GLU misuse, ignored calls), one line each, since the last clear.
const std::vector<std::string>& rec_faults();

// Snapshots the current modelview as the frame of RecVertex::marked (scene coordinates).
void rec_set_marker();
// Sets that frame explicitly, e.g. camera * scene offset computed by the test.
void rec_set_marker_matrix(const RecMat4& frame);
// Back to no marker: marked == eye.
void rec_clear_marker();

// The next `count` gluNewQuadric calls return null (-1: all of them, 0: none again).
void rec_fail_new_quadric(int count);
// Quadrics created and not yet deleted.
int rec_live_quadrics();

// true: texture sides must be powers of two, as in OpenGL 1.1 without extensions (uploads of
// other sizes are refused, and so are their proxies); false (the default, as Mesa): any size.
void rec_require_power_of_two_textures(bool required);

// Drops every context, the log, the marker and the quadric failure: a fresh recording GL.
void rec_reset();

// ---- Matrix helpers ----
// The identity.
RecMat4 rec_identity();
// a * b, as glMultMatrix applies b to a.
RecMat4 rec_multiply(const RecMat4& a, const RecMat4& b);
// m * (x, y, z, w).
RecVec4 rec_transform(const RecMat4& m, const RecVec4& v);
// m * (x, y, z, 1).
RecVec4 rec_transform_point(const RecMat4& m, float x, float y, float z);
// The inverse of a matrix whose last row is 0, 0, 0, 1 (computed in double).
RecMat4 rec_invert_affine(const RecMat4& m);
// inverse(frame) * eye: a recorded eye-space point in the coordinates of another frame.
RecVec4 rec_relative_to(const RecMat4& frame, const RecVec4& eye);
// The matrices GL builds for the calls of the same names.
RecMat4 rec_translation(float x, float y, float z);
RecMat4 rec_rotation(float angle_degrees, float x, float y, float z);
RecMat4 rec_scaling(float x, float y, float z);
// gluLookAt's and gluPerspective's matrices, computed as Mesa's GLU does.
RecMat4 rec_look_at(double eye_x, double eye_y, double eye_z, double center_x, double center_y,
                    double center_z, double up_x, double up_y, double up_z);
RecMat4 rec_perspective(double fovy, double aspect, double z_near, double z_far);
