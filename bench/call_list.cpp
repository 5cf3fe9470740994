// bench/call_list.cpp - reading, writing and replaying a recorded call list. The player is a
// switch over the opcodes with no other logic: the cost of issuing the frame's calls and no more.
#include "bench/call_list.h"

#include <SDL.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstring>

namespace {

const uint32_t file_magic = 0x4c43574e;  // "NWCL"

typedef void(APIENTRY* ActiveTextureProc)(GLenum);
typedef void(APIENTRY* MultiTexCoordProc)(GLenum, GLfloat, GLfloat);

ActiveTextureProc active_texture = nullptr;
MultiTexCoordProc multi_tex_coord = nullptr;
GLuint texture_names[256];        // recorded name -> name on this context
GLUquadric* quadrics[64];          // recorded quadric slot -> live quadric

float as_float(uint32_t word)
{
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

double as_double(const uint32_t* words)
{
    double value;
    std::memcpy(&value, words, sizeof value);
    return value;
}

// Words taken by an op after the opcode; variable ones (textures) are read from the stream.
size_t arg_words(const uint32_t* at)
{
    switch (at[0]) {
    case op_swap: case op_end: case op_load_identity: case op_push_matrix: case op_pop_matrix: return 0;
    case op_enable: case op_disable: case op_begin: case op_matrix_mode: case op_shade_model:
    case op_depth_func: case op_clear: case op_active_texture: case op_new_quadric: case op_delete_quadric:
        return 1;
    case op_bind_texture: case op_tex_coord2f: case op_hint: case op_pixel_storei: case op_clear_depth: return 2;
    case op_color3f: case op_vertex3f: case op_translatef: case op_scalef: case op_multi_tex_coord2f:
    case op_tex_parameteri: return 3;
    case op_rotatef: case op_clear_color: case op_viewport: return 4;
    case op_lightfv: case op_materialfv: return 6;
    case op_gen_textures: return 1 + at[1];
    case op_tex_image2d: return 9 + (at[9] + 3) / 4;
    case op_perspective: return 8;
    case op_look_at: return 18;
    case op_sphere: return 5;
    default: return 0;
    }
}

void load_entry_points()
{
    if (active_texture != nullptr) return;
    // Without a replayed set-up the names are the context's own (a replay inside the program).
    for (GLuint name = 0; name < 256; ++name) texture_names[name] = name;
    active_texture = reinterpret_cast<ActiveTextureProc>(SDL_GL_GetProcAddress("glActiveTextureARB"));
    multi_tex_coord = reinterpret_cast<MultiTexCoordProc>(SDL_GL_GetProcAddress("glMultiTexCoord2fARB"));
}

void play_rare(const uint32_t* a)
{
    switch (a[0]) {
    case op_shade_model: glShadeModel(a[1]); break;
    case op_depth_func: glDepthFunc(a[1]); break;
    case op_clear_color: glClearColor(as_float(a[1]), as_float(a[2]), as_float(a[3]), as_float(a[4])); break;
    case op_clear_depth: glClearDepth(as_double(a + 1)); break;
    case op_hint: glHint(a[1], a[2]); break;
    case op_pixel_storei: glPixelStorei(a[1], static_cast<GLint>(a[2])); break;
    case op_tex_parameteri: glTexParameteri(a[1], a[2], static_cast<GLint>(a[3])); break;
    case op_viewport:
        glViewport(static_cast<GLint>(a[1]), static_cast<GLint>(a[2]), static_cast<GLsizei>(a[3]),
                   static_cast<GLsizei>(a[4]));
        break;
    case op_lightfv: glLightfv(a[1], a[2], reinterpret_cast<const GLfloat*>(a + 3)); break;
    case op_gen_textures: {
        GLuint made[16];
        GLsizei n = static_cast<GLsizei>(a[1]);
        glGenTextures(n, made);
        for (GLsizei i = 0; i < n; ++i) texture_names[a[2 + i] & 255] = made[i];
        break;
    }
    case op_tex_image2d:
        glTexImage2D(a[1], static_cast<GLint>(a[2]), static_cast<GLint>(a[3]), static_cast<GLsizei>(a[4]),
                     static_cast<GLsizei>(a[5]), static_cast<GLint>(a[6]), a[7], a[8], a + 10);
        break;
    case op_perspective: gluPerspective(as_double(a + 1), as_double(a + 3), as_double(a + 5), as_double(a + 7)); break;
    case op_look_at:
        gluLookAt(as_double(a + 1), as_double(a + 3), as_double(a + 5), as_double(a + 7), as_double(a + 9),
                  as_double(a + 11), as_double(a + 13), as_double(a + 15), as_double(a + 17));
        break;
    default: std::fprintf(stderr, "call list: unknown opcode %u\n", a[0]); std::abort();
    }
}

}  // namespace

void play_calls(const CallList& list, size_t begin, size_t end, void (*swap)())
{
    load_entry_points();
    const uint32_t* words = list.words.data();
    for (size_t at = begin; at < end; at += 1 + arg_words(words + at)) {
        const uint32_t* a = words + at;
        switch (a[0]) {
        case op_vertex3f: glVertex3f(as_float(a[1]), as_float(a[2]), as_float(a[3])); break;
        case op_tex_coord2f: glTexCoord2f(as_float(a[1]), as_float(a[2])); break;
        case op_begin: glBegin(a[1]); break;
        case op_end: glEnd(); break;
        case op_push_matrix: glPushMatrix(); break;
        case op_pop_matrix: glPopMatrix(); break;
        case op_translatef: glTranslatef(as_float(a[1]), as_float(a[2]), as_float(a[3])); break;
        case op_scalef: glScalef(as_float(a[1]), as_float(a[2]), as_float(a[3])); break;
        case op_rotatef: glRotatef(as_float(a[1]), as_float(a[2]), as_float(a[3]), as_float(a[4])); break;
        case op_color3f: glColor3f(as_float(a[1]), as_float(a[2]), as_float(a[3])); break;
        case op_multi_tex_coord2f: multi_tex_coord(a[1], as_float(a[2]), as_float(a[3])); break;
        case op_materialfv: glMaterialfv(a[1], a[2], reinterpret_cast<const GLfloat*>(a + 3)); break;
        case op_bind_texture: glBindTexture(a[1], texture_names[a[2] & 255]); break;
        case op_active_texture: active_texture(a[1]); break;
        case op_enable: glEnable(a[1]); break;
        case op_disable: glDisable(a[1]); break;
        case op_matrix_mode: glMatrixMode(a[1]); break;
        case op_load_identity: glLoadIdentity(); break;
        case op_clear: glClear(a[1]); break;
        case op_new_quadric: quadrics[a[1] & 63] = gluNewQuadric(); break;
        case op_delete_quadric: gluDeleteQuadric(quadrics[a[1] & 63]); break;
        case op_sphere:
            gluSphere(quadrics[a[1] & 63], as_double(a + 2), static_cast<GLint>(a[4]), static_cast<GLint>(a[5]));
            break;
        case op_swap: swap(); break;
        default: play_rare(a); break;
        }
    }
}

size_t first_swap_end(const CallList& list)
{
    for (size_t at = 0; at < list.words.size(); at += 1 + arg_words(list.words.data() + at)) {
        if (list.words[at] == op_swap) return at + 1;
    }
    return list.words.size();
}

void count_calls(const CallList& list, size_t begin, size_t end, long* calls, long* swaps)
{
    *calls = 0;
    *swaps = 0;
    for (size_t at = begin; at < end; at += 1 + arg_words(list.words.data() + at)) {
        if (list.words[at] == op_swap)
            ++*swaps;
        else
            ++*calls;
    }
}

bool write_call_list(const std::string& path, const CallList& list)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    uint64_t header[4] = {file_magic, list.words.size(), list.frame_begin, list.frame_end};
    bool ok = std::fwrite(header, sizeof header, 1, file) == 1 &&
              std::fwrite(list.words.data(), 4, list.words.size(), file) == list.words.size();
    return std::fclose(file) == 0 && ok;
}

bool read_call_list(const std::string& path, CallList* list)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    uint64_t header[4];
    bool ok = std::fread(header, sizeof header, 1, file) == 1 && header[0] == file_magic;
    if (ok) {
        list->words.resize(header[1]);
        list->frame_begin = header[2];
        list->frame_end = header[3];
        ok = std::fread(list->words.data(), 4, list->words.size(), file) == list->words.size();
    }
    std::fclose(file);
    return ok && list->frame_begin < list->frame_end && list->frame_end <= list->words.size();
}
