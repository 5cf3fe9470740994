// bench/call_list.cpp - reading, writing and replaying a recorded call list. The player is a
// switch over the opcodes of platform/gl_calls.h with no other logic: the cost of issuing the
// frame's calls and no more.
#include "bench/call_list.h"

#include <SDL.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "bench/call_words.h"

namespace {

const uint32_t file_magic = 0x4c43574e;  // "NWCL"

// The extension's entries, through SDL as the program gets them: arb_glActiveTextureARB, ...
#define ARB_POINTER(ret, name, params, args, in_begin) ret(APIENTRY* arb_##name) params = nullptr;
NIGHTWALK_GL_ARB_CALLS(ARB_POINTER)
#undef ARB_POINTER

GLuint texture_names[256];  // recorded name -> name on this context
GLUquadric* quadrics[64];   // recorded quadric slot -> live quadric

template <typename T>
T read_argument(const uint32_t* at);
template <>
GLuint read_argument<GLuint>(const uint32_t* at)
{
    return at[0];
}
template <>
GLint read_argument<GLint>(const uint32_t* at)
{
    return static_cast<GLint>(at[0]);
}
template <>
GLfloat read_argument<GLfloat>(const uint32_t* at)
{
    float value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
template <>
GLdouble read_argument<GLdouble>(const uint32_t* at)
{
    double value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
template <>
GLUquadric* read_argument<GLUquadric*>(const uint32_t* at)
{
    return quadrics[at[0] & 63];
}
template <>
const GLfloat* read_argument<const GLfloat*>(const uint32_t* at)
{
    return reinterpret_cast<const GLfloat*>(at);
}

template <typename Result, typename... Arguments, size_t... index>
void call_with(Result(APIENTRY* call)(Arguments...), const uint32_t* at, std::index_sequence<index...>)
{
    (void)at;  // calls without arguments
    call(read_argument<Arguments>(at + argument_offset<index, Arguments...>())...);
}

// The words after a call's opcode: its arguments as call_words.h lays them out, or as the
// recorder laid out those of the calls that make or upload something.
template <CallOp op, typename Result, typename... Arguments>
size_t words_of(Result(APIENTRY*)(Arguments...), const uint32_t* at)
{
    (void)at;
    if constexpr (op == op_glGetIntegerv)
        return 1;  // what is asked; the answer's place is the player's
    else if constexpr (op == op_glGetTexLevelParameteriv)
        return 3;
    else if constexpr (op == op_glGenTextures)
        return 1 + at[1];  // the count, then the names made
    else if constexpr (op == op_glTexImage2D)
        return 9 + (at[9] + 3) / 4;  // eight arguments, the image's size in bytes, the image
    else if constexpr (op == op_glMultMatrixf)
        return 16;
    else if constexpr (op == op_gluNewQuadric)
        return 1;  // the slot the quadric took
    else
        return argument_words<Arguments...>();
}

// One call replayed; texture names and quadrics are this context's for the recorded ones.
template <CallOp op, typename Result, typename... Arguments>
void play_call(Result(APIENTRY* call)(Arguments...), const uint32_t* at)
{
    if constexpr (op == op_glGetIntegerv) {
        GLint answer[16];  // the longest answer of GL 1.1's glGetIntegerv: a matrix
        call(at[1], answer);
    } else if constexpr (op == op_glGetTexLevelParameteriv) {
        GLint answer = 0;
        call(at[1], static_cast<GLint>(at[2]), at[3], &answer);
    } else if constexpr (op == op_glGenTextures) {
        GLuint made[16];
        GLsizei n = static_cast<GLsizei>(at[1]);
        call(n, made);
        for (GLsizei i = 0; i < n; ++i) texture_names[at[2 + i] & 255] = made[i];
    } else if constexpr (op == op_glBindTexture) {
        call(at[1], texture_names[at[2] & 255]);
    } else if constexpr (op == op_glTexImage2D) {
        call(at[1], static_cast<GLint>(at[2]), static_cast<GLint>(at[3]), static_cast<GLsizei>(at[4]),
             static_cast<GLsizei>(at[5]), static_cast<GLint>(at[6]), at[7], at[8],
             at[9] != 0 ? at + 10 : nullptr);
    } else if constexpr (op == op_glMultMatrixf) {
        call(reinterpret_cast<const GLfloat*>(at + 1));
    } else if constexpr (op == op_gluNewQuadric) {
        quadrics[at[1] & 63] = call();
    } else {
        call_with(call, at + 1, std::index_sequence_for<Arguments...>{});
    }
}

// Words taken by an op after the opcode.
size_t arg_words(const uint32_t* at)
{
    switch (at[0]) {
    case op_swap: return 0;
#define WORDS_OF(ret, name, params, args, in_begin) \
    case op_##name: return words_of<op_##name>(&name, at);
        NIGHTWALK_GL_CALLS(WORDS_OF)
        NIGHTWALK_GLU_CALLS(WORDS_OF)
#undef WORDS_OF
#define WORDS_OF(ret, name, params, args, in_begin) \
    case op_##name: return words_of<op_##name>(arb_##name, at);
        NIGHTWALK_GL_ARB_CALLS(WORDS_OF)
#undef WORDS_OF
    default: return 0;
    }
}

void load_entry_points()
{
    if (arb_glActiveTextureARB != nullptr) return;
    // Without a replayed set-up the names are the context's own (a replay inside the program).
    for (GLuint name = 0; name < 256; ++name) texture_names[name] = name;
#define LOAD_ARB(ret, name, params, args, in_begin) \
    arb_##name = reinterpret_cast<decltype(arb_##name)>(SDL_GL_GetProcAddress(#name));
    NIGHTWALK_GL_ARB_CALLS(LOAD_ARB)
#undef LOAD_ARB
}

}  // namespace

void play_calls(const CallList& list, size_t begin, size_t end, void (*swap)())
{
    load_entry_points();
    const uint32_t* words = list.words.data();
    for (size_t at = begin; at < end; at += 1 + arg_words(words + at)) {
        const uint32_t* a = words + at;
        switch (a[0]) {
        case op_swap: swap(); break;
#define PLAY(ret, name, params, args, in_begin) \
    case op_##name: play_call<op_##name>(&name, a); break;
            NIGHTWALK_GL_CALLS(PLAY)
            NIGHTWALK_GLU_CALLS(PLAY)
#undef PLAY
#define PLAY(ret, name, params, args, in_begin) \
    case op_##name: play_call<op_##name>(arb_##name, a); break;
            NIGHTWALK_GL_ARB_CALLS(PLAY)
#undef PLAY
        default: std::fprintf(stderr, "call list: unknown opcode %u\n", a[0]); std::abort();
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
