// tests/unit/frame_alloc_test.cpp - steady frame steps make no heap allocation in our code
// (app/, render/, scene/, platform/core). Every allocation is counted by replaced global
// allocators while a window of frame steps runs; the recording GL and the fake allocate for
// their own logs, so the same window's GL calls and swaps are then replayed straight into them
// and counted again. What the frame steps allocated beyond the replay is ours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "app/main_loop.h"
#include "app/render_window.h"
#include "platform/fake/fake_control.h"
#include "render/render_state.h"
#include "scene/camera.h"
#include "tests/support/recording_gl.h"
#include "tests/unit/program_state.h"

// ---- Counting allocators ----
// malloc is replaced too, so C allocations count (the program uses malloc for its images). Under
// AddressSanitizer, which owns malloc, only operator new is counted.
#if defined(__SANITIZE_ADDRESS__)
#define NIGHTWALK_COUNT_IN_NEW 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NIGHTWALK_COUNT_IN_NEW 1
#endif
#endif

namespace {
bool counting = false;
long allocations = 0;

void note_allocation()
{
    if (counting) ++allocations;
}
}  // namespace

#ifdef NIGHTWALK_COUNT_IN_NEW
static void note_new()
{
    note_allocation();
}
#else
static void note_new() {}
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);

void* malloc(size_t size)
{
    note_allocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    note_allocation();
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size)
{
    note_allocation();
    return __libc_realloc(block, size);
}
void free(void* block)
{
    __libc_free(block);
}
}
#endif

static void* counted_new(size_t size)
{
    note_new();
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* operator new(size_t size)
{
    return counted_new(size);
}
void* operator new[](size_t size)
{
    return counted_new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    note_new();
    return std::malloc(size != 0 ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    note_new();
    return std::malloc(size != 0 ? size : 1);
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, size_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, size_t) noexcept
{
    std::free(block);
}

namespace {

// ---- Replaying a window's calls into the recording GL ----
enum ReplayOp {
    r_clear,
    r_load_identity,
    r_enable,
    r_disable,
    r_look_at,
    r_active_texture,
    r_bind_texture,
    r_translate,
    r_rotate,
    r_scale,
    r_push,
    r_pop,
    r_material,
    r_begin,
    r_end,
    r_tex_coord,
    r_multi_tex_coord,
    r_vertex,
    r_color,
    r_normal,
    r_new_quadric,
    r_sphere,
    r_delete_quadric
};

struct ReplayCall {
    ReplayOp op;
    double args[10];
    int argc;
};

const struct {
    const char* name;
    ReplayOp op;
    // clang-format off
} replay_names[] = {
    {"glClear", r_clear}, {"glLoadIdentity", r_load_identity}, {"glEnable", r_enable}, {"glDisable", r_disable},
    {"gluLookAt", r_look_at}, {"glActiveTextureARB", r_active_texture}, {"glBindTexture", r_bind_texture},
    {"glTranslatef", r_translate}, {"glRotatef", r_rotate}, {"glScalef", r_scale}, {"glPushMatrix", r_push},
    {"glPopMatrix", r_pop}, {"glMaterialfv", r_material}, {"glBegin", r_begin}, {"glEnd", r_end},
    {"glTexCoord2f", r_tex_coord}, {"glMultiTexCoord2fARB", r_multi_tex_coord}, {"glVertex3f", r_vertex},
    {"glColor3f", r_color}, {"glNormal3f", r_normal}, {"gluNewQuadric", r_new_quadric},
    {"gluSphere", r_sphere}, {"gluDeleteQuadric", r_delete_quadric},
};
// clang-format on

// The window's calls as a flat list, made before counting starts; false names an unknown call.
bool build_replay(const std::vector<RecCall>& calls, std::vector<ReplayCall>* replay, std::string* unknown)
{
    for (const RecCall& call : calls) {
        bool known = false;
        for (const auto& entry : replay_names) {
            if (std::strcmp(entry.name, call.name) != 0) continue;
            ReplayCall item{entry.op, {}, call.argc};
            std::memcpy(item.args, call.args, sizeof item.args);
            replay->push_back(item);
            known = true;
        }
        if (!known) {
            *unknown = call.name;
            return false;
        }
    }
    return true;
}

GLfloat f(double value)
{
    return static_cast<GLfloat>(value);
}
GLenum e(double value)
{
    return static_cast<GLenum>(value);
}

// Issues the list without allocating: quadrics are mapped through a fixed table.
void play_replay(const std::vector<ReplayCall>& replay)
{
    struct {
        double recorded;
        GLUquadric* live;
    } quadrics[8] = {};
    int live_quadrics = 0;
    bool first = true;
    for (const ReplayCall& c : replay) {
        const double* a = c.args;
        switch (c.op) {
        case r_clear:
            if (!first) SwapBuffers(device_context);  // each frame step swapped before the next clear
            first = false;
            glClear(e(a[0]));
            break;
        case r_load_identity: glLoadIdentity(); break;
        case r_enable: glEnable(e(a[0])); break;
        case r_disable: glDisable(e(a[0])); break;
        case r_look_at: gluLookAt(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]); break;
        case r_active_texture: glActiveTextureARB(e(a[0])); break;
        case r_bind_texture: glBindTexture(e(a[0]), static_cast<GLuint>(a[1])); break;
        case r_translate: glTranslatef(f(a[0]), f(a[1]), f(a[2])); break;
        case r_rotate: glRotatef(f(a[0]), f(a[1]), f(a[2]), f(a[3])); break;
        case r_scale: glScalef(f(a[0]), f(a[1]), f(a[2])); break;
        case r_push: glPushMatrix(); break;
        case r_pop: glPopMatrix(); break;
        case r_material: {
            GLfloat values[4] = {f(a[2]), c.argc > 3 ? f(a[3]) : 0, c.argc > 4 ? f(a[4]) : 0,
                                 c.argc > 5 ? f(a[5]) : 0};
            glMaterialfv(e(a[0]), e(a[1]), values);
            break;
        }
        case r_begin: glBegin(e(a[0])); break;
        case r_end: glEnd(); break;
        case r_tex_coord: glTexCoord2f(f(a[0]), f(a[1])); break;
        case r_multi_tex_coord: glMultiTexCoord2fARB(e(a[0]), f(a[1]), f(a[2])); break;
        case r_vertex: glVertex3f(f(a[0]), f(a[1]), f(a[2])); break;
        case r_color: glColor3f(f(a[0]), f(a[1]), f(a[2])); break;
        case r_normal: glNormal3f(f(a[0]), f(a[1]), f(a[2])); break;
        case r_new_quadric:
            // The recorded pointer is learnt from the sphere or deletion that uses it next.
            if (live_quadrics < 8) quadrics[live_quadrics++] = {0, gluNewQuadric()};
            break;
        case r_sphere:
        case r_delete_quadric: {
            GLUquadric* live = nullptr;
            for (int i = 0; i < live_quadrics; ++i) {
                if (quadrics[i].recorded == a[0] || quadrics[i].recorded == 0) {
                    quadrics[i].recorded = a[0];
                    live = quadrics[i].live;
                    break;
                }
            }
            if (c.op == r_sphere) {
                gluSphere(live, a[1], static_cast<GLint>(a[2]), static_cast<GLint>(a[3]));
            } else {
                gluDeleteQuadric(live);
                for (int i = 0; i < live_quadrics; ++i) {
                    if (quadrics[i].live == live) quadrics[i] = quadrics[--live_quadrics];
                }
            }
            break;
        }
        }
    }
    SwapBuffers(device_context);
}

// ---- The measurement ----
struct Measured {
    long frame_steps;  // allocations during the window of frame steps
    long replay;       // allocations while the same calls and swaps were replayed
    std::string unknown_call;
    int frames_drawn;
};

const int warm_up_frames = 12;  // longer than the window, so the logs never grow inside it

// Runs WinMain with T, D and L held (the camera moves, lighting toggles once) and counts a window
// of `window` frame steps after the warm-up. allocate_per_step stands for a fault in our code:
// one allocation inside every frame step of the window.
Measured measure(int window, bool allocate_per_step)
{
    reset_program_state();
    Measured result{0, 0, "", 0};
    bool replaying = false;
    fake_answer_boxes({IDNO});
    fake_on_frame([&](int frame) {
        if (replaying) return;
        if (frame == 1) {
            fake_key('T', true);
            fake_key('D', true);
            fake_key('L', true);
        }
        if (frame == warm_up_frames) {
            rec_clear_log();
            fake_log_clear();
            allocations = 0;
            counting = true;
            return;
        }
        if (frame > warm_up_frames && frame < warm_up_frames + window) {
            if (allocate_per_step) delete new int(frame);
            return;
        }
        if (frame != warm_up_frames + window) return;
        if (allocate_per_step) delete new int(frame);
        counting = false;
        result.frame_steps = allocations;
        std::vector<ReplayCall> replay;
        replay.reserve(rec_calls().size());
        if (build_replay(rec_calls(), &replay, &result.unknown_call)) {
            rec_clear_log();
            fake_log_clear();
            replaying = true;
            allocations = 0;
            counting = true;
            play_replay(replay);
            counting = false;
            replaying = false;
            result.replay = allocations;
        }
        result.frames_drawn = frame;
        fake_key(VK_ESCAPE, true);
    });
    WinMain(GetModuleHandleA(NULL), NULL, const_cast<char*>(""), SW_SHOW);
    counting = false;
    return result;
}

TEST(FrameAllocation, SteadyFrameStepsAllocateNothingBeyondTheRecorderAndFake)
{
    for (int window : {3, 6}) {
        Measured m = measure(window, false);
        ASSERT_EQ(m.unknown_call, "") << "the replay does not know this call";
        ASSERT_EQ(m.frames_drawn, warm_up_frames + window);
        // The fake logs every swap on the heap: the counter sees the window at all.
        EXPECT_GE(m.replay, window);
        EXPECT_EQ(m.frame_steps - m.replay, 0) << "over " << window << " frame steps: " << m.frame_steps
                                               << " allocations, the replay of their calls " << m.replay;
    }
}

TEST(FrameAllocation, AnAllocationInEveryFrameStepIsCounted)
{
    for (int window : {3, 6}) {
        Measured m = measure(window, true);
        ASSERT_EQ(m.unknown_call, "");
        EXPECT_EQ(m.frame_steps - m.replay, window);
    }
}

}  // namespace
