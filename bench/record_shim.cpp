// bench/record_shim.cpp - linked into nightwalk_record only: defines the GL and GLU entry points
// of platform/gl_calls.h, appends each of the program's calls to a call list and forwards it to
// the real library (dlsym RTLD_NEXT). GLU's own GL calls inside gluSphere reach these definitions too and are
// forwarded without being recorded. The runner checks that the binary imports no other gl*.
#include <SDL.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "bench/call_list.h"
#include "bench/record_control.h"
#include "bench/result_line.h"

namespace {

CallList recorded;
bool recording = true;
int inside_glu = 0;  // depth of GLU calls whose inner GL calls are not the program's
int unpack_alignment = 4;
GLUquadric* quadric_slots[64];

void* real(const char* name)
{
    void* address = dlsym(RTLD_NEXT, name);
    if (address == nullptr) {
        // GLU is not linked in when this file defines every GLU entry the program uses.
        static void* glu = dlopen("libGLU.so.1", RTLD_NOW | RTLD_LOCAL);
        address = glu != nullptr ? dlsym(glu, name) : nullptr;
    }
    if (address == nullptr) {
        std::fprintf(stderr, "record: no real %s\n", name);
        std::abort();
    }
    return address;
}

// Only the program's own calls on a current context: calls without one change nothing.
bool take()
{
    return recording && inside_glu == 0 && SDL_GL_GetCurrentContext() != nullptr;
}

void put(uint32_t word)
{
    recorded.words.push_back(word);
}
void put_float(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    put(word);
}
void put_double(double value)
{
    uint32_t words[2];
    std::memcpy(words, &value, sizeof words);
    put(words[0]);
    put(words[1]);
}

int vector_length(GLenum pname)
{
    switch (pname) {
    case GL_SHININESS:
    case GL_SPOT_EXPONENT:
    case GL_SPOT_CUTOFF:
    case GL_CONSTANT_ATTENUATION:
    case GL_LINEAR_ATTENUATION:
    case GL_QUADRATIC_ATTENUATION: return 1;
    case GL_SPOT_DIRECTION: return 3;
    default: return 4;
    }
}

void put_vector(GLenum pname, const GLfloat* params)
{
    int n = vector_length(pname);
    for (int i = 0; i < 4; ++i) put_float(i < n ? params[i] : 0.0f);
}

int quadric_slot(GLUquadric* quadric)
{
    for (int i = 0; i < 64; ++i)
        if (quadric_slots[i] == quadric) return i;
    return 63;
}

size_t image_bytes(GLsizei width, GLsizei height, GLenum format, GLenum type)
{
    int components = format == GL_RGB || format == GL_BGR     ? 3
                     : format == GL_RGBA || format == GL_BGRA ? 4
                                                              : 1;
    if (type != GL_UNSIGNED_BYTE) {
        std::fprintf(stderr, "record: texture type 0x%x not handled\n", type);
        std::abort();
    }
    size_t row = static_cast<size_t>(width) * components;
    size_t stride = (row + unpack_alignment - 1) / unpack_alignment * unpack_alignment;
    return height > 0 ? stride * (height - 1) + row : 0;
}

// How arguments are put: as bench/call_words.h lays them out.
void put_argument(GLuint value)
{
    put(value);
}
void put_argument(GLint value)
{
    put(static_cast<uint32_t>(value));
}
void put_argument(GLfloat value)
{
    put_float(value);
}
void put_argument(GLdouble value)
{
    put_double(value);
}
void put_argument(GLUquadric* quadric)
{
    put(static_cast<uint32_t>(quadric_slot(quadric)));
}

template <typename... Arguments>
void put_arguments(Arguments... arguments)
{
    (put_argument(arguments), ...);
}
// A light's or material's vector, as long as its parameter has, padded to four.
void put_arguments(GLenum target, GLenum pname, const GLfloat* params)
{
    put(target);
    put(pname);
    put_vector(pname, params);
}
void put_arguments(const GLfloat* matrix)
{
    for (int i = 0; i < 16; ++i) put_float(matrix[i]);
}

constexpr bool is_glu(CallOp op)
{
#define GLU_OP(ret, name, params, args, in_begin) op == op_##name ||
    return NIGHTWALK_GLU_CALLS(GLU_OP) false;
#undef GLU_OP
}

// One call of the program: recorded when it is the program's own on a current context, then
// forwarded. What a call makes (texture names, a quadric) is recorded after it. Queries are
// recorded by what they ask, so that a replay asks the same (their answers go nowhere), and an
// upload without pixels (a proxy's) with an image of 0 bytes.
template <CallOp op, typename Real, typename... Arguments>
auto forward_call(Real real_call, const std::tuple<Arguments...>& arguments)
{
    bool taken = take();
    if constexpr (op == op_glTexImage2D) {
        auto [target, level, internal_format, width, height, border, format, type, pixels] = arguments;
        if (taken) {
            size_t bytes = pixels != nullptr ? image_bytes(width, height, format, type) : 0;
            put(op);
            for (uint32_t word :
                 {target, static_cast<uint32_t>(level), static_cast<uint32_t>(internal_format),
                  static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<uint32_t>(border),
                  format, type, static_cast<uint32_t>(bytes)})
                put(word);
            size_t at = recorded.words.size();
            recorded.words.resize(at + (bytes + 3) / 4);
            if (bytes != 0) std::memcpy(recorded.words.data() + at, pixels, bytes);
        }
    } else if constexpr (op == op_glGetIntegerv) {
        if (taken) {
            put(op);
            put(std::get<0>(arguments));
        }
    } else if constexpr (op == op_glGetTexLevelParameteriv) {
        auto [target, level, pname, params] = arguments;
        (void)params;
        if (taken) {
            put(op);
            put(target);
            put(static_cast<uint32_t>(level));
            put(pname);
        }
    } else if constexpr (op == op_gluDeleteQuadric) {
        GLUquadric* quadric = std::get<0>(arguments);
        if (taken) {
            put(op);
            put_argument(quadric);
        }
        quadric_slots[quadric_slot(quadric)] = nullptr;
    } else if constexpr (op != op_glGenTextures && op != op_gluNewQuadric) {
        if (taken) {
            put(op);
            std::apply([](Arguments... values) { put_arguments(values...); }, arguments);
        }
    }
    if constexpr (op == op_glPixelStorei) {
        if (std::get<0>(arguments) == GL_UNPACK_ALIGNMENT) unpack_alignment = std::get<1>(arguments);
    }
    // GLU's own GL calls are not the program's.
    if constexpr (is_glu(op)) ++inside_glu;
    if constexpr (is_query(op)) {
        return std::apply(real_call, arguments);
    } else if constexpr (op == op_gluNewQuadric) {
        GLUquadric* quadric = real_call();
        --inside_glu;
        int slot = quadric_slot(nullptr);
        quadric_slots[slot] = quadric;
        if (taken) {
            put(op);
            put(static_cast<uint32_t>(slot));
        }
        return quadric;
    } else {
        std::apply(real_call, arguments);
        if constexpr (is_glu(op)) --inside_glu;
        if constexpr (op == op_glGenTextures) {
            auto [n, textures] = arguments;
            if (taken) {
                put(op);
                put(static_cast<uint32_t>(n));
                for (GLsizei i = 0; i < n; ++i) put(textures[i]);
            }
        }
    }
}

// The extension's entries: the real ones from SDL, recording wrappers handed out instead.
#define ARB_RECORDER(ret, name, params, args, in_begin)                    \
    ret(APIENTRY* real_##name) params = nullptr;                           \
    ret APIENTRY record_##name params                                      \
    {                                                                      \
        return forward_call<op_##name>(real_##name, std::make_tuple args); \
    }
NIGHTWALK_GL_ARB_CALLS(ARB_RECORDER)
#undef ARB_RECORDER

}  // namespace

// The layer's wglGetProcAddress asks SDL; hand out recording wrappers for the ARB entries.
extern "C" void* SDL_GL_GetProcAddress(const char* name)
{
    static auto sdl_lookup = reinterpret_cast<void* (*)(const char*)>(real("SDL_GL_GetProcAddress"));
    void* address = sdl_lookup(name);
#define ARB_LOOKUP(ret, entry, params, args, in_begin)                    \
    if (address != nullptr && std::strcmp(name, #entry) == 0) {           \
        real_##entry = reinterpret_cast<decltype(real_##entry)>(address); \
        return reinterpret_cast<void*>(record_##entry);                   \
    }
    NIGHTWALK_GL_ARB_CALLS(ARB_LOOKUP)
#undef ARB_LOOKUP
    return address;
}

void record_swap_done(int swap_number, const char* path)
{
    if (!recording || path == nullptr) return;
    put(op_swap);
    if (swap_number == 2) recorded.frame_begin = recorded.words.size();
    if (swap_number < 3) return;
    recorded.frame_end = recorded.words.size();
    recording = false;
    if (!write_call_list(path, recorded)) {
        std::fprintf(stderr, "record: cannot write %s\n", path);
        std::exit(1);
    }
    long calls = 0, swaps = 0;
    count_calls(recorded, recorded.frame_begin, recorded.frame_end, &calls, &swaps);
    ResultLine("recorded")
        .integer("calls_per_frame", calls)
        .integer("words", static_cast<long>(recorded.frame_end - recorded.frame_begin))
        .end();
}

// Every GL 1.1 and GLU entry of platform/gl_calls.h: record, then forward to the real library.
#define RECORD_ENTRY(ret, name, params, args, in_begin)                               \
    ret APIENTRY name params                                                          \
    {                                                                                 \
        static auto real_call = reinterpret_cast<ret(APIENTRY*) params>(real(#name)); \
        return forward_call<op_##name>(real_call, std::make_tuple args);              \
    }

extern "C" {
NIGHTWALK_GL_CALLS(RECORD_ENTRY)
NIGHTWALK_GLU_CALLS(RECORD_ENTRY)
}  // extern "C"

#undef RECORD_ENTRY
