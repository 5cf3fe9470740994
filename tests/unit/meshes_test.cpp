// Single meshes in their own coordinates: the pole's cylinder, tile order and bounds, the beam
// row, the lightmapped block on either unit, and spheres when GLU cannot make a quadric.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/render_state.h"
#include "render/scene_textures.h"
#include "scene/meshes.h"
#include "tests/support/recording_gl.h"

namespace {

// Each test draws a mesh through a GL that records instead of painting, then reads back the
// primitives and the state left behind. SetUp starts a new context, points the two multitexture
// entries at the recorder and gives the texture globals fresh names, so that a binding can be
// traced to one texture. The tests set no matrix themselves, so eye coordinates show where the
// mesh's own moves put a vertex. Tests that draw more than once clear the log before each draw,
// which keeps the primitives of one draw apart from the next.
class MeshesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rec_reset();
        rec_make_current(rec_create_context());
        glActiveTextureARB = rec_glActiveTextureARB;
        glMultiTexCoord2fARB = rec_glMultiTexCoord2fARB;
        GLuint names[4];
        glGenTextures(4, names);
        tex_wall = names[0];
        tex_boden = names[1];
        tex_wand = names[2];
        tex_light3 = names[3];
        // Drops the set-up calls, so a test's log begins with its own drawing.
        rec_clear_log();
    }
    void TearDown() override
    {
        rec_reset();
    }
};

TEST_F(MeshesTest, pole_is_a_closed_black_cylinder_of_evenly_spaced_edges)
{
    draw_pole();
    const auto quads = rec_primitives_of(GL_QUADS);
    ASSERT_EQ(quads.size(), 1u);
    const auto& v = quads[0]->vertices;
    // 30 segments of 4 corners each; stopping here on a mismatch also keeps the indexing below
    // inside the vector.
    ASSERT_EQ(v.size(), 120u);
    const double step = 2 * M_PI / 30;
    for (int i = 0; i < 30; i++) {
        SCOPED_TRACE("segment " + std::to_string(i));
        const RecVertex* q = &v[i * 4];
        // edge i top and bottom, then edge i + 1 bottom and top
        const float heights[4] = {2, 0, 0, 2};
        const int edges[4] = {i, i, i + 1, i + 1};
        for (int n = 0; n < 4; n++) {
            EXPECT_EQ(q[n].object.y, heights[n]);
            EXPECT_NEAR(std::hypot(q[n].object.x, q[n].object.z), 0.1, 1e-7);
            // The remainder is taken before the multiplication: edge 30 becomes 0, so the last two
            // corners of segment 29 are expected at angle 0.
            const double theta = edges[n] % 30 * step;
            EXPECT_NEAR(q[n].object.x, 0.1 * std::cos(theta), 1e-7);
            EXPECT_NEAR(q[n].object.z, 0.1 * std::sin(theta), 1e-7);
            EXPECT_EQ(q[n].color.x + q[n].color.y + q[n].color.z, 0.0f);
        }
        if (i > 0) {  // shares its first edge with the previous segment's last
            // q[-1] is the fourth corner of the segment before, at the same edge and height; for
            // segment 0 it would lie before the vector.
            EXPECT_EQ(q[0].object.x, q[-1].object.x);
            EXPECT_EQ(q[0].object.z, q[-1].object.z);
        }
    }
    // The last segment ends exactly where the first begins.
    EXPECT_EQ(v[119].object.x, v[0].object.x);
    // Exact, not near: sin(2 * M_PI) is not quite 0 in floating point, so a pole that took edge 30
    // from its own angle would miss edge 0 and fail here.
    EXPECT_EQ(v[119].object.z, v[0].object.z);
}

TEST_F(MeshesTest, tile_grids_run_column_by_column_with_exclusive_bounds)
{
    const struct {
        const char* what;
        void (*draw)();
        int x0, columns, z0, rows;
    } grids[] = {
        {"13 x 9", draw_tile_grid_13x9, -4, 13, 2, 9},
        {"10 x 30", draw_tile_grid_10x30, -1, 10, -20, 30},
    };
    for (const auto& g : grids) {
        SCOPED_TRACE(g.what);
        rec_clear_log();
        glActiveTextureARB(GL_TEXTURE1_ARB);  // binds on whichever unit is active
        g.draw();
        EXPECT_EQ(rec_state().units[1].binding, tex_wand);
        const auto tiles = rec_primitives_of(GL_POLYGON);
        ASSERT_EQ(tiles.size(), size_t(g.columns * g.rows));
        for (size_t n = 0; n < tiles.size(); n++) {
            const RecVec4 corner = tiles[n]->vertices[0].eye;  // the tile's (0, 0, 0)
            // Rows run fastest. In the 13 x 9 grid tile 10 has 10 / 9 = 1 and 10 % 9 = 1, so its
            // corner is at x -3, z 3. The last tile, 116, lies at x 8, z 10, one short of the
            // bounds 9 and 11.
            ASSERT_EQ(corner.x, float(g.x0 + int(n) / g.rows)) << n;
            ASSERT_EQ(corner.z, float(g.z0 + int(n) % g.rows)) << n;
            ASSERT_EQ(tiles[n]->vertices[2].eye.x, corner.x + 1) << n;
            ASSERT_EQ(tiles[n]->vertices[2].eye.z, corner.z + 1) << n;
        }
        // glTexCoord sets unit 0 whichever unit is active, so the coordinates land here although
        // the texture was bound on unit 1.
        EXPECT_EQ(rec_state().units[0].texcoord.x, 0);  // the last vertex's (0, 1) stays
        EXPECT_EQ(rec_state().units[0].texcoord.y, 1);
        // Depth 1 means that pushes and pops balance; a matrix left over would shift whatever is
        // drawn next.
        EXPECT_EQ(rec_state().modelview_depth(), 1u);
    }
}

TEST_F(MeshesTest, beam_row_has_seven_beams_two_apart)
{
    draw_beam_row();
    const auto quads = rec_primitives_of(GL_QUADS);
    ASSERT_EQ(quads.size(), 7u + 2u);  // beams, then strips and floor slabs
    const float beam_z[7] = {4, 2, 0, -2, -4, -6, -8};
    for (int n = 0; n < 7; n++) {
        EXPECT_EQ(quads[n]->vertices[0].eye.x, -8) << n;  // the beam's (0, 0, 0)
        EXPECT_EQ(quads[n]->vertices[0].eye.z, beam_z[n]) << n;
    }
    const RecContext& s = rec_state();
    EXPECT_EQ(s.active_unit, 0);
    EXPECT_EQ(s.units[0].binding, tex_wall);
    EXPECT_EQ(s.units[1].binding, tex_wall);
}

TEST_F(MeshesTest, lightmapped_face_shows_light3_over_wall_whichever_unit_is_active)
{
    for (GLenum entry_unit : {GL_TEXTURE0_ARB, GL_TEXTURE1_ARB}) {
        SCOPED_TRACE(entry_unit == GL_TEXTURE0_ARB ? "unit 0 active" : "unit 1 active");
        rec_clear_log();
        glActiveTextureARB(entry_unit);
        draw_lightmapped_block();
        const auto quads = rec_primitives_of(GL_QUADS);
        ASSERT_EQ(quads.size(), 2u);
        // Light3 is on unit 0 for the first quad only; by the second the wall must be back there,
        // or the other faces would carry the light too.
        EXPECT_EQ(quads[0]->bound[0], tex_light3);
        EXPECT_EQ(quads[0]->bound[1], tex_wall);
        EXPECT_EQ(quads[1]->bound[0], tex_wall);
        EXPECT_EQ(quads[1]->bound[1], tex_wall);
        for (const RecVertex& v : quads[0]->vertices) {
            EXPECT_EQ(v.object.x, 1);  // the face x = 1
            // Equal coordinates on both units keep the light map lined up with the wall across the
            // face.
            EXPECT_EQ(v.texcoord[1].x, v.texcoord[0].x);
            EXPECT_EQ(v.texcoord[1].y, v.texcoord[0].y);
        }
        const RecContext& s = rec_state();
        EXPECT_EQ(s.active_unit, 0);
        EXPECT_EQ(s.units[1].texcoord.x, 1);
        EXPECT_EQ(s.units[1].texcoord.y, 1);
    }
}

TEST_F(MeshesTest, lamp_post_skips_spheres_glu_cannot_make)
{
    const struct {
        // One failure loses just the 0.12 sphere and leaves both of 0.15: a missing quadric costs
        // its own sphere and no other.
        int failures;  // next gluNewQuadric calls that return null (-1: all)
        std::vector<double> radii;
        // clang-format off
    } cases[] = {
        {0, {0.12, 0.15, 0.15}},
        {1, {0.15, 0.15}},
        {-1, {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failures);
        rec_clear_log();
        rec_fail_new_quadric(c.failures);
        draw_lamp_post();
        // -1 has no count to run out, so the failures are switched off as soon as the post is
        // drawn.
        rec_fail_new_quadric(0);
        const auto spheres = rec_primitives_of(REC_SPHERE);
        ASSERT_EQ(spheres.size(), c.radii.size());
        for (size_t n = 0; n < spheres.size(); n++) {
            EXPECT_EQ(spheres[n]->radius, c.radii[n]);
        }
        EXPECT_EQ(rec_primitives_of(GL_QUADS).size(), 2u);  // pole and arm regardless
        EXPECT_EQ(rec_live_quadrics(), 0);
        EXPECT_EQ(rec_state().modelview_depth(), 1u);
        // front() is evaluated only when the check fails, since gtest builds the streamed message
        // on failure alone; on an empty list the call would be undefined.
        EXPECT_TRUE(rec_faults().empty()) << rec_faults().front();
        // The globes' colour is set whether or not they could be drawn.
        EXPECT_EQ(rec_state().color.x, 0.93f);
    }
}

}  // namespace
