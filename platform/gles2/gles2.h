// platform/gles2/gles2.h - what a platform backend calls to run the program's GL on OpenGL ES 2.0
// (or WebGL 1). The library itself defines the GL 1.1 + GL_ARB_multitexture functions and the GLU
// calls the program makes, under their published names and signatures as <GL/gl.h> and
// <GL/glu.h> declare them; link it in place of the system GL and GLU (never beside them).
//
// What it covers: matrix stacks (modelview, projection), glBegin/glEnd of GL_QUADS, GL_POLYGON,
// GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN and GL_QUAD_STRIP with the current colour,
// normal and both units' texture coordinates, texture objects (level 0, filters, wraps), GL_MODULATE
// on units 0 and 1, per-vertex fixed-function lighting (eight lights, positional or directional,
// attenuation, the default light model, materials and GL_COLOR_MATERIAL in its default mode,
// GL_NORMALIZE), depth test, clear and viewport; gluPerspective, gluLookAt and quadric spheres.
// Each glBegin/glEnd and each gluSphere goes to eye coordinates on the CPU and joins a run of
// consecutive primitives of equal state (textures, lighting, material, projection; any modelview),
// drawn as one; each run of a frame keeps ES buffers across frames and uploads only what differs
// from the run drawn in its place the frame before. ES state and uniforms are set when they change.
//
// Where it stops short of GL 1.1: capabilities other than depth test, culling, blending,
// dithering, lighting, the lights, colour material, normalisation and 2D texturing are refused
// (GL_INVALID_ENUM); GL_FLAT shading draws smooth; points draw nothing, lines one pixel wide; a
// texture image must have the components of its internal format. As GL 1.1 does, images whose
// sides are not powers of two are refused, and a unit whose texture is incomplete draws
// untextured.
//
// It uses only ES 2.0 entry points, looked up through the loader it is given, and shaders in GLSL
// ES 1.00: the same code builds natively (EGL) and under emscripten (WebGL 1).
#pragma once

// Looks up an ES 2.0 entry point by name, e.g. eglGetProcAddress (cast) or
// emscripten_webgl_get_proc_address.
typedef void* (*gles2_loader)(const char* name);

// The GL 1.1 state of one context: matrices, current attributes, lights, materials, texture
// units, and the shader program and vertex buffer it draws with.
struct Gles2Context;

// Makes the GL 1.1 state of a new context on the ES 2.0 context current now, with GL's initial
// values (colour 1,1,1,1, normal 0,0,1, coordinates 0,0 on both units, unit 0 active, identity
// matrices), and makes it current. Null when the loader lacks an entry point or a shader does not
// build; the reason is printed on standard error.
Gles2Context* gles2_create_context(gles2_loader loader);

// Makes a context current (null: none). Its ES 2.0 context must be current from then on; GL calls
// made while no context is current are ignored.
void gles2_make_current(Gles2Context* context);

// The current context, or null.
Gles2Context* gles2_current_context();

// Frees a context's state (no longer current if it was). It issues no ES call: its ES objects go
// with the ES context, which the backend destroys.
void gles2_destroy_context(Gles2Context* context);

// Draws what the current context still holds, and starts the next frame. Call it before the
// frame is presented or read back, and before another ES context is made current.
void gles2_finish_frame();

// The ES context of `context` was lost (a lost WebGL context): ES's errors are no longer
// reported to the program, whose calls go on as before.
void gles2_context_lost(Gles2Context* context);

// The ES context of `context` is usable again but has lost every object and all its state (a
// WebGL context restored): makes the shaders, buffers and textures (their images and parameters
// as last given) and ES's state again, so that the program draws on without noticing. Call it
// with that ES context current. False (the reason on standard error) if a shader does not build.
bool gles2_restore_context(Gles2Context* context);

// The library's extension entry points by name ("glActiveTextureARB", "glMultiTexCoord2fARB"),
// for a backend's wglGetProcAddress; null for any other name.
typedef void (*gles2_proc)();
gles2_proc gles2_get_proc_address(const char* name);
