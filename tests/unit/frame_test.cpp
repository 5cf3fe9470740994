// Frame composition: the state each group draws with, in a context's first frame and after it;
// the counts per frame; where every placement lands in scene coordinates; what a frame leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/render_state.h"
#include "render/scene_textures.h"
#include "scene/camera.h"
#include "scene/frame.h"
#include "tests/support/recording_gl.h"

namespace {

// Draws whole frames with draw_scene into a recording GL and checks the primitives, call counts
// and state that the recorder kept. The fixture opens a new context with fixed camera values, and
// the tests then draw and read the log back. Recorded primitives carry no names here, so the
// tables find each group by its position in drawing order; a draw added, dropped or moved shifts
// every later index. The first frame of a context has its own expected values because it starts
// from GL's initial state, while later frames inherit what the previous one left.
const RecVec4 white{1, 1, 1, 1};
// Current colour from the terrace group on. Nothing restores white at the end of a frame, so the
// blocks are white in a context's first frame and grey in the next.
const RecVec4 grey{0.745f, 0.745f, 0.745f, 1};
const RecVec4 black{0, 0, 0, 1};
const RecVec4 ball{0.85f, 0.85f, 0.85f, 1};
const RecVec4 globe{0.93f, 0.9f, 0.66f, 1};

// Primitives per frame: 5 blocks, 2 x 11 of a terrace building, 717 tiles, 6 x 5 of a lamp post
// (pole, arm, ball, two globes), 6 x 2 of a lightmapped block (face x = 1, five plain faces).
const int first_terrace = 5, first_tile = 27, first_lamp = 744, first_lightmapped = 774;
// 5 + 22 + 717 + 30 + 12 = 786. The tests assert this total before they index into the list, so a
// changed group count must be carried into the first_ constants, this sum and the table rows
// together.
const int prims_per_frame = 786;

// A context as init_render_state hands it to the first frame: entry points fetched, four
// textures named in two pairs, tex_light3 left bound on unit 0, 2D texturing on unit 0.
int open_context()
{
    // The context has to be current before the texture calls below, since GL applies them to the
    // current context.
    const int id = rec_create_context();
    rec_make_current(id);
    // The drawing code reaches the multitexture calls through these pointers, so they must point
    // at the recorder before the first draw_scene.
    glActiveTextureARB = rec_glActiveTextureARB;
    glMultiTexCoord2fARB = rec_glMultiTexCoord2fARB;
    GLuint names[2];
    glGenTextures(2, names);
    tex_wall = names[0];
    tex_boden = names[1];
    glGenTextures(2, names);
    tex_wand = names[0];
    tex_light3 = names[1];
    // The order matters: each bind replaces the one before on unit 0, so the last name in the list
    // is the one the first frame finds there.
    for (GLuint name : {tex_wall, tex_boden, tex_wand, tex_light3}) {
        glBindTexture(GL_TEXTURE_2D, name);
    }
    // This reaches unit 0 only, the active unit of a new context. The tests expect texturing on
    // both units from the first block on, so draw_scene has to enable unit 1 itself.
    glEnable(GL_TEXTURE_2D);
    return id;
}

// Gives each test an empty recorder, the same camera and one fresh context in which nothing has
// been drawn yet.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rec_reset();
        // The literal eye and target coordinates in frame_leaves_the_state_the_next_frame_inherits
        // follow from these three values; change them together.
        camera_x = 30;
        camera_z = 60;
        camera_angle = 225;
        open_context();
        // Clearing also restarts the frame numbering, so the first draw_scene of a test is frame
        // 0. The bindings made by open_context stay in force.
        rec_clear_log();
    }
    void TearDown() override
    {
        rec_reset();
    }
};

// Collects one frame's primitives in drawing order, which is what makes the table indices
// meaningful. The result points into the recorder's list instead of copying it, so use it before
// drawing again or clearing the log.
std::vector<const RecPrimitive*> frame_primitives(int frame)
{
    std::vector<const RecPrimitive*> out;
    for (const RecPrimitive& p : rec_primitives()) {
        if (p.frame == frame) {
            out.push_back(&p);
        }
    }
    return out;
}

// The vertices a primitive draws; a sphere stands for its centre.
std::vector<RecVertex> drawn(const RecPrimitive& p)
{
    return p.mode == REC_SPHERE ? std::vector<RecVertex>{p.centre} : p.vertices;
}

std::string vec(const RecVec4& v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ", " +
           std::to_string(v.w) + ")";
}

::testing::AssertionResult near(const RecVec4& actual, const RecVec4& expected, float tolerance = 1e-6f)
{
    // Each component is compared by absolute difference, with the limit itself allowed. A NaN
    // component fails, because every comparison with NaN is false.
    if (std::abs(actual.x - expected.x) <= tolerance && std::abs(actual.y - expected.y) <= tolerance &&
        std::abs(actual.z - expected.z) <= tolerance && std::abs(actual.w - expected.w) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << vec(actual) << " is not " << vec(expected);
}

// Which unit 1 texture coordinates a group should show: those left over from earlier drawing, a
// constant (1, 1), or the same pair as unit 0 at each vertex.
enum class Unit1 { inherited, one_one, as_unit0 };

TEST_F(FrameTest, each_group_draws_with_the_state_it_inherits)
{
    // Drawing a sphere changes the current normal, and the last one it sets stays behind for
    // whatever is drawn next.
    const RecVec4 sphere_normal = rec_sphere_last_normal(20);
    const RecVec4 initial_normal{0, 0, 1, 0};
    const GLuint wall = tex_wall, boden = tex_boden, wand = tex_wand, light3 = tex_light3;
    const Unit1 kept = Unit1::inherited, as_unit0 = Unit1::as_unit0, one_one = Unit1::one_one;
    const struct {
        const char* what;
        // Row entry n is primitive first + n * stride. Poles start at 744 with stride 5 and count
        // 6, giving 744, 749, 754, 759, 764 and 769, one for each lamp post.
        int first, count, stride;
        GLenum mode;
        size_t vertices;
        int active_unit;
        GLuint unit0, unit1;
        RecVec4 colour_first, colour_later;  // of the drawn vertices
        Unit1 unit1_coords;
        bool before_spheres;  // drawn before the frame's first sphere
        // clang-format off
    } groups[] = {
        {"blocks", 0, 5, 1, GL_QUADS, 24, 1, wall, wall, white, grey, kept, true},
        {"beams, first building", 5, 7, 1, GL_QUADS, 24, 1, wall, wall, grey, grey, kept, true},
        {"strips, first building", 12, 1, 1, GL_QUADS, 12, 0, wall, wall, grey, grey, kept, true},
        {"floors, first building", 13, 1, 1, GL_QUADS, 12, 0, light3, boden, grey, grey, kept, true},
        {"wall, first building", 14, 1, 1, GL_QUADS, 20, 0, wall, wall, grey, grey, kept, true},
        {"wall face x = 1, first", 15, 1, 1, GL_QUADS, 4, 0, wall, boden, grey, grey, kept, true},
        {"beams, second building", 16, 7, 1, GL_QUADS, 24, 0, wall, wall, grey, grey, kept, true},
        {"strips, second building", 23, 1, 1, GL_QUADS, 12, 0, wall, wall, grey, grey, kept, true},
        {"floors, second building", 24, 1, 1, GL_QUADS, 12, 0, light3, boden, grey, grey, kept, true},
        {"wall, second building", 25, 1, 1, GL_QUADS, 20, 0, wall, wall, grey, grey, kept, true},
        {"wall face x = 1, second", 26, 1, 1, GL_QUADS, 4, 0, wall, boden, grey, grey, kept, true},
        {"ground tiles", 27, 717, 1, GL_POLYGON, 4, 0, wand, wand, grey, grey, kept, true},
        {"poles", 744, 6, 5, GL_QUADS, 120, 0, wall, wall, black, black, kept, false},
        {"arms", 745, 6, 5, GL_QUADS, 120, 0, wall, wall, black, black, kept, false},
        {"balls", 746, 6, 5, REC_SPHERE, 1, 0, wall, wall, ball, ball, kept, false},
        {"first globes", 747, 6, 5, REC_SPHERE, 1, 0, wall, wall, globe, globe, kept, false},
        {"second globes", 748, 6, 5, REC_SPHERE, 1, 0, wall, wall, globe, globe, kept, false},
        {"lightmapped faces", 774, 6, 2, GL_QUADS, 4, 0, light3, wall, grey, grey, as_unit0, false},
        {"lightmapped plain faces", 775, 6, 2, GL_QUADS, 20, 0, wall, wall, grey, grey, one_one, false},
    };
    // clang-format on
    draw_scene();
    // The second call makes frame 1, which starts from the state frame 0 left behind; the loop
    // below checks both against the same table.
    draw_scene();
    for (int frame = 0; frame < 2; frame++) {
        const auto prims = frame_primitives(frame);
        // Stops the test here on a wrong count, as the indexing below would otherwise run past the
        // end of the list or compare the wrong groups.
        ASSERT_EQ(prims.size(), size_t(prims_per_frame));
        for (const auto& g : groups) {
            for (int n = 0; n < g.count; n++) {
                const RecPrimitive& p = *prims[g.first + n * g.stride];
                SCOPED_TRACE(std::string(g.what) + " #" + std::to_string(n) + ", frame " +
                             std::to_string(frame));
                EXPECT_EQ(p.mode, g.mode);
                EXPECT_EQ(drawn(p).size(), g.vertices);
                EXPECT_EQ(p.active_unit, g.active_unit);
                EXPECT_EQ(p.bound[0], g.unit0);
                EXPECT_EQ(p.bound[1], g.unit1);
                EXPECT_TRUE(p.texture_2d[0] && p.texture_2d[1]);
                for (const RecVertex& v : drawn(p)) {
                    EXPECT_TRUE(near(v.color, frame == 0 ? g.colour_first : g.colour_later));
                    // For a block, which inherits, this gives (0, 0, 0, 1) in frame 0, GL's
                    // initial coordinate, and (1, 1, 0, 1) in frame 1, left by the plain faces
                    // that end frame 0.
                    const RecVec4 unit1 = g.unit1_coords == Unit1::as_unit0  ? v.texcoord[0]
                                          : g.unit1_coords == Unit1::one_one ? RecVec4{1, 1, 0, 1}
                                          : frame == 0                       ? RecVec4{0, 0, 0, 1}
                                                                             : RecVec4{1, 1, 0, 1};
                    EXPECT_TRUE(near(v.texcoord[1], unit1));
                    if (g.before_spheres) {
                        // Nothing drawn before the spheres may set a normal: frame 0 still shows
                        // GL's initial (0, 0, 1), and frame 1 shows the one from frame 0's last
                        // sphere.
                        EXPECT_TRUE(near(v.normal, frame == 0 ? initial_normal : sphere_normal));
                    } else if (g.first >= first_lightmapped) {
                        // Primitives 744 to 773 get no normal check. The first pole and arm come
                        // before the first sphere and the other poles and arms after one, so no
                        // single value fits their rows.
                        EXPECT_TRUE(near(v.normal, sphere_normal));
                    }
                    if (p.mode == REC_SPHERE) {
                        EXPECT_TRUE(near(v.texcoord[0], {0, 1, 0, 1}));  // left by the last tile
                    }
                }
            }
        }
    }
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(rec_faults().empty()) << rec_faults().front();
}

TEST_F(FrameTest, spheres_and_their_sizes)
{
    draw_scene();
    const auto spheres = rec_primitives_of(REC_SPHERE, 0);
    ASSERT_EQ(spheres.size(), 18u);
    for (size_t n = 0; n < spheres.size(); n++) {
        SCOPED_TRACE(n);
        // Spheres come in threes per lamp post, the ball first and then two globes: n = 0, 3, 6
        // and so on have radius 0.12, the others 0.15. Six posts make 18.
        EXPECT_DOUBLE_EQ(spheres[n]->radius, n % 3 == 0 ? 0.12 : 0.15);
        EXPECT_EQ(spheres[n]->slices, 20);
        EXPECT_EQ(spheres[n]->stacks, 20);
    }
    EXPECT_EQ(rec_count_in_frame("gluNewQuadric", 0), 18u);
    EXPECT_EQ(rec_live_quadrics(), 0);  // each released right after its sphere
}

// Shows that first-frame behaviour belongs to the context and not to the process: a flag kept
// across contexts would make the new context's first blocks grey.
TEST_F(FrameTest, a_new_context_draws_its_first_frame_from_gl_initial_state)
{
    const int first_context = rec_current_context();
    // Uses up the old context's first frame, so that its next draw counts as a later one. The
    // clear below removes this frame from the log.
    draw_scene();
    const int second_context = open_context();
    // From here the log numbers the draws anew: 0 is the new context's first, 1 the old context's
    // second, 2 the new context's second.
    rec_clear_log();
    draw_scene();  // first frame in the new context
    rec_make_current(first_context);
    draw_scene();  // second frame in the old one
    rec_make_current(second_context);
    draw_scene();

    const struct {
        int frame;
        RecVec4 block_colour, block_unit1;
        // clang-format off
    } frames[] = {
        {0, white, {0, 0, 0, 1}},
        {1, grey, {1, 1, 0, 1}},
        {2, grey, {1, 1, 0, 1}},
    };
    // clang-format on
    for (const auto& f : frames) {
        SCOPED_TRACE(f.frame);
        const auto prims = frame_primitives(f.frame);
        ASSERT_EQ(prims.size(), size_t(prims_per_frame));
        for (int n = 0; n < 5; n++) {
            EXPECT_TRUE(near(prims[n]->vertices[0].color, f.block_colour));
            EXPECT_TRUE(near(prims[n]->vertices[0].texcoord[1], f.block_unit1));
        }
        // From the terrace group on, every frame draws alike.
        EXPECT_TRUE(near(prims[first_terrace]->vertices[0].color, grey));
        // Vertex 3 is the last corner of the first lightmapped face, whose unit 1 coordinates are
        // set per vertex and so do not depend on the frame.
        EXPECT_TRUE(near(prims[first_lightmapped]->vertices[3].texcoord[1], {1, 1, 0, 1}));
    }
}

// The viewing transform and the scene offset, computed here from the camera values.
RecMat4 scene_frame()
{
    // The offset applies to a point first and the view second. The eye at (30, 1, 60) is therefore
    // at (0, 1, 20) in scene coordinates. look_x and look_z are read as they stand at the call, so
    // callers draw first.
    return rec_multiply(rec_look_at(camera_x, 1, camera_z, look_x, 2, look_z, 0, 1, 0),
                        rec_translation(30, 0, 40));
}

// Runs the same checks after two frames in a row. Equal results show that the state has settled,
// so every later frame with this camera starts as the second one did.
TEST_F(FrameTest, frame_leaves_the_state_the_next_frame_inherits)
{
    for (int frame = 0; frame < 2; frame++) {
        SCOPED_TRACE(frame);
        EXPECT_TRUE(draw_scene());
        const RecContext& s = rec_state();
        EXPECT_EQ(s.active_unit, 0);
        EXPECT_EQ(s.units[0].binding, tex_wall);
        EXPECT_EQ(s.units[1].binding, tex_wall);
        EXPECT_TRUE(s.units[0].texture_2d && s.units[1].texture_2d);
        EXPECT_TRUE(near(s.color, grey));
        EXPECT_TRUE(near(s.units[0].texcoord, {0, 1, 0, 1}));
        EXPECT_TRUE(near(s.units[1].texcoord, {1, 1, 0, 1}));
        EXPECT_TRUE(near(s.normal, rec_sphere_last_normal(20)));
        EXPECT_TRUE(s.enabled.count(GL_NORMALIZE));
        EXPECT_EQ(s.matrix_mode, GLenum(GL_MODELVIEW));
        // Together with the equal push and pop counts below, this catches a placement that leaves
        // its matrix on the stack, which would build up from frame to frame.
        EXPECT_EQ(s.modelview_depth(), 1u);
        // The frame leaves the view and offset in the matrix, not the identity. If the next frame
        // multiplied onto them instead of starting afresh, the second pass would fail here.
        const RecMat4 expected = scene_frame();
        for (int i = 0; i < 16; i++) {
            EXPECT_NEAR(s.modelview_top().m[i], expected.m[i], 1e-5) << i;
        }
        EXPECT_EQ(rec_count_in_frame("glPushMatrix", frame), rec_count_in_frame("glPopMatrix", frame));
        EXPECT_EQ(rec_count_in_frame("glClear", frame), 1u);
        EXPECT_EQ(rec_count_in_frame("gluLookAt", frame), 1u);
    }
    // The first frame looks from the start: eye (30, 1, 60) at the target of the starting angle.
    const RecLookAt& look = rec_state().look_at;
    EXPECT_EQ(look.eye_x, 30);
    EXPECT_EQ(look.eye_y, 1);
    EXPECT_EQ(look.eye_z, 60);
    // The target is 1.386787 below the eye in x and 132.451942 below it in z. Eye and up values
    // are compared exactly because they are passed on unchanged, while the computed target needs a
    // tolerance.
    EXPECT_NEAR(look.center_x, 28.613213, 1e-5);
    EXPECT_EQ(look.center_y, 2);
    EXPECT_NEAR(look.center_z, -72.451942, 1e-5);
    EXPECT_EQ(look.up_x, 0);
    EXPECT_EQ(look.up_y, 1);
    EXPECT_EQ(look.up_z, 0);
}

// Checks positions by bounding box, so it notices a moved, turned or resized group but not a
// change inside the box.
TEST_F(FrameTest, placements_land_where_the_scene_has_them)
{
    const struct {
        const char* what;
        int first, count, stride;
        // Low and high are the extremes over all primitives of the row. The 13 x 9 grid takes 117
        // primitives from 27 and spans x -4 to 9 and z 2 to 11, so its tiles are one unit wide.
        // Where a row covers a block or wall and another just its single face, the second pins
        // down which side that face is on.
        RecVec4 low, high;  // bounding box in scene coordinates
        // clang-format off
    } places[] = {
        {"block 1", 0, 1, 1, {-4, 0, 7, 1}, {-2, 1, 9, 1}},
        {"block 2", 1, 1, 1, {-4, 0, 1, 1}, {-2, 1, 3, 1}},
        {"block 3", 2, 1, 1, {-2, 0, 1.5f, 1}, {2, 1.2f, 2.5f, 1}},
        {"block 4", 3, 1, 1, {2, 0, 1.5f, 1}, {6, 1.2f, 2.5f, 1}},
        {"block 5", 4, 1, 1, {6, 0, 1.5f, 1}, {7, 1.2f, 2.5f, 1}},
        {"first beams", 5, 7, 1, {-12.5f, 0, -8, 1}, {-6.5f, 8, 4.3f, 1}},
        {"first floor slabs", 13, 1, 1, {-12.5f, 2.64f, -8, 1}, {-8, 7.04f, 4, 1}},
        {"first wall", 14, 2, 1, {-20, 0, -1.3f * 6.15f, 1}, {-12, 8, 0.7f * 6.15f, 1}},
        {"first wall, face x = 1", 15, 1, 1, {-12, 0, -1.3f * 6.15f, 1}, {-12, 8, 0.7f * 6.15f, 1}},
        {"second beams", 16, 7, 1, {10.5f, 0, -11.3f, 1}, {16.5f, 8, 1, 1}},
        {"second floor slabs", 24, 1, 1, {12, 2.64f, -11, 1}, {16.5f, 7.04f, 1, 1}},
        {"second wall", 25, 2, 1, {16, 0, -0.7f * 6.15f - 7, 1}, {24, 8, 1.3f * 6.15f - 7, 1}},
        {"second wall, face x = 1", 26, 1, 1, {16, 0, -0.7f * 6.15f - 7, 1}, {16, 8, 1.3f * 6.15f - 7, 1}},
        {"13 x 9 grid", 27, 117, 1, {-4, 0, 2, 1}, {9, 0, 11, 1}},
        {"10 x 30 grid moved by -12", 144, 300, 1, {-13, 0, -20, 1}, {-3, 0, 10, 1}},
        {"10 x 30 grid moved by 8", 444, 300, 1, {7, 0, -20, 1}, {17, 0, 10, 1}},
        {"pole of post 1", 744, 1, 1, {-5.1f, 0, -0.0994522f, 1}, {-4.9f, 2, 0.0994522f, 1}},
        {"arm of post 1", 745, 1, 1, {-5.05f, 1.8801096f, -0.5f, 1}, {-4.95f, 1.9198904f, 0.5f, 1}},
        {"pole of post 6", 769, 1, 1, {8.9f, 0, -8.0994522f, 1}, {9.1f, 2, -7.9005478f, 1}},
        {"balls of the first row", 746, 3, 5, {-5, 1.9f, -8, 1}, {-5, 1.9f, 0, 1}},
        {"first globe of post 1", 747, 1, 1, {-5, 2.05f, 0.45f, 1}, {-5, 2.05f, 0.45f, 1}},
        {"second globe of post 1", 748, 1, 1, {-5, 2.05f, -0.45f, 1}, {-5, 2.05f, -0.45f, 1}},
        {"balls of the second row", 761, 3, 5, {9, 1.9f, -8, 1}, {9, 1.9f, 0, 1}},
        {"lightmapped block 1", 774, 2, 1, {7, 0, -2, 1}, {8, 1, 2, 1}},
        {"lightmapped face 1", 774, 1, 1, {8, 0, -2, 1}, {8, 1, 2, 1}},
        {"lightmapped block 3", 778, 2, 1, {7, 0, -10, 1}, {8, 1, -6, 1}},
        {"lightmapped block 4", 780, 2, 1, {-3.75f, 0, -3, 1}, {-2.75f, 1, 1, 1}},
        {"lightmapped face 4", 780, 1, 1, {-3.75f, 0, -3, 1}, {-3.75f, 1, 1, 1}},
        {"lightmapped block 6", 784, 2, 1, {-3.75f, 0, -11, 1}, {-2.75f, 1, -7, 1}},
    };
    // clang-format on
    draw_scene();
    // Taken after draw_scene so that it uses the camera target of the frame just drawn.
    const RecMat4 frame = scene_frame();
    const auto prims = frame_primitives(0);
    ASSERT_EQ(prims.size(), size_t(prims_per_frame));
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        // The box starts inside out, so the first vertex replaces both corners.
        RecVec4 low{1e9f, 1e9f, 1e9f, 1}, high{-1e9f, -1e9f, -1e9f, 1};
        for (int n = 0; n < place.count; n++) {
            // A pole has 120 vertices, or 30 quads. At 12 degrees a side no corner falls on 90
            // degrees, and the nearest, at 84, gives 0.1 * 0.994522 = 0.0994522. That is why a
            // pole reaches 0.1 in x but slightly less in z.
            for (const RecVertex& v : drawn(*prims[place.first + n * place.stride])) {
                // Vertices are recorded in eye space; undoing the view and the scene offset makes
                // the expected boxes independent of the camera.
                const RecVec4 p = rec_relative_to(frame, v.eye);
                low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z), 1};
                high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z), 1};
            }
        }
        // Wider than the default tolerance, because the points have gone through the matrices and
        // back in rounded arithmetic.
        EXPECT_TRUE(near(low, place.low, 2e-4f));
        EXPECT_TRUE(near(high, place.high, 2e-4f));
    }
}

}  // namespace
