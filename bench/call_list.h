// bench/call_list.h - a recorded GL call list: the program's GL and GLU calls as a flat array of
// 32-bit words (opcode, then the arguments), written by the recording shim and replayed by the
// bare loop. The opcodes are the calls of platform/gl_calls.h; texture names and GLU quadrics are
// remapped on replay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gl_calls.h"

enum CallOp : uint32_t {
    op_swap = 1,
#define CALL_OP(ret, name, params, args, in_begin) op_##name,
    NIGHTWALK_GL_CALLS(CALL_OP) NIGHTWALK_GL_ARB_CALLS(CALL_OP) NIGHTWALK_GLU_CALLS(CALL_OP)
#undef CALL_OP
        op_count
};

// Queries: recorded by what they ask and replayed, their answers dropped.
constexpr bool is_query(CallOp op)
{
    return op == op_glIsEnabled || op == op_glGetString || op == op_glGetError || op == op_glGetIntegerv ||
           op == op_glGetTexLevelParameteriv;
}

struct CallList {
    std::vector<uint32_t> words;
    size_t frame_begin = 0;  // words before it: context set-up and the first frames
    size_t frame_end = 0;    // one steady frame, ending with its swap
};

bool write_call_list(const std::string& path, const CallList& list);
bool read_call_list(const std::string& path, CallList* list);
// Calls in words [begin, end), by opcode; for the summary line.
void count_calls(const CallList& list, size_t begin, size_t end, long* calls, long* swaps);

// The end of the first swap's word: [0, it) is the set-up and the first frame, up to its swap.
size_t first_swap_end(const CallList& list);

// Replays words [begin, end) on the current context; swap() is called for each recorded swap.
void play_calls(const CallList& list, size_t begin, size_t end, void (*swap)());
