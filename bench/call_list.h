// bench/call_list.h - a recorded GL call list: the program's GL and GLU calls as a flat array of
// 32-bit words (opcode, then the arguments), written by the recording shim and replayed by the
// bare loop. Texture names and GLU quadrics are remapped on replay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum CallOp : uint32_t {
    op_swap = 1,
    op_enable, op_disable, op_begin, op_end, op_matrix_mode, op_shade_model, op_depth_func, op_clear,
    op_active_texture, op_load_identity, op_push_matrix, op_pop_matrix, op_bind_texture,
    op_color3f, op_vertex3f, op_translatef, op_scalef, op_tex_coord2f, op_rotatef, op_multi_tex_coord2f,
    op_clear_color, op_clear_depth, op_hint, op_pixel_storei, op_tex_parameteri, op_viewport,
    op_lightfv, op_materialfv, op_gen_textures, op_tex_image2d, op_perspective, op_look_at,
    op_new_quadric, op_delete_quadric, op_sphere,
    op_count
};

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
