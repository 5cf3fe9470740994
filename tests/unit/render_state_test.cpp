// tests/unit/render_state_test.cpp - the GL state init_render_state leaves in every new context,
// driven through create_render_window on the fake platform and checked in the recording GL.
#include "render/render_state.h"

#include "app/render_window.h"
#include "platform/core/core_view.h"
#include "platform/fake/fake_control.h"
#include "render/scene_textures.h"
#include "tests/support/recording_gl.h"
#include "tests/unit/bmp_fixture.h"

namespace {

void expect_vec4(const RecVec4& v, float x, float y, float z, float w)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}

// The lamp positions in eye space, as the lights must keep them whatever the camera does.
const float expected_lamp_positions[5][4] = {
    {-5, 0.8f, 0, 1}, {-5, 0.8f, -5, 1}, {13, 0.8f, 0, 1}, {13, 0.8f, -5, 1}, {13, 0.8f, -10, 1},
};

void expect_render_state(const RecContext& gl)
{
    EXPECT_EQ(gl.shade_model, static_cast<GLenum>(GL_SMOOTH));
    expect_vec4(gl.clear_color, 0, 0, 0, 0.5f);
    EXPECT_EQ(gl.clear_depth, 1.0);
    EXPECT_EQ(gl.depth_func, static_cast<GLenum>(GL_LEQUAL));
    ASSERT_EQ(gl.hints.count(GL_PERSPECTIVE_CORRECTION_HINT), 1u);
    EXPECT_EQ(gl.hints.at(GL_PERSPECTIVE_CORRECTION_HINT), static_cast<GLenum>(GL_NICEST));

    // Six lights on, yet lighting itself off until the L key: the scene starts unlit. Nothing
    // else is switched on beyond what GL starts with (GL_DITHER).
    std::set<GLenum> enabled = {GL_DEPTH_TEST, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3,
                                GL_LIGHT4,     GL_LIGHT5, GL_LIGHT6, GL_COLOR_MATERIAL};
    const int untouched = rec_create_context();
    enabled.insert(rec_context(untouched)->enabled.begin(), rec_context(untouched)->enabled.end());
    rec_delete_context(untouched);
    EXPECT_EQ(gl.enabled, enabled);
    EXPECT_FALSE(gl.is_enabled(GL_LIGHTING));

    const RecLight& ambient = gl.lights[6];
    expect_vec4(ambient.ambient, 0.6f, 0.6f, 0.6f, 1);
    expect_vec4(ambient.diffuse, 0, 0, 0, 1);  // GL's default: GL_LIGHT6 adds ambient light only
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE("GL_LIGHT" + std::to_string(n));
        const RecLight& lamp = gl.lights[n];
        expect_vec4(lamp.diffuse, 0.96f, 0.9f, 0.54f, 1);
        expect_vec4(lamp.ambient, 0, 0, 0, 1);
        expect_vec4(lamp.specular, 0, 0, 0, 1);
        const float* p = expected_lamp_positions[n - 1];
        expect_vec4(lamp.position, p[0], p[1], p[2], p[3]);
    }
    EXPECT_EQ(gl.lights[0].calls, 0);
    EXPECT_EQ(gl.lights[7].calls, 0);

    EXPECT_EQ(gl.active_unit, 0);
    EXPECT_TRUE(gl.units[0].texture_2d);
    EXPECT_FALSE(gl.units[1].texture_2d);  // the frame set-up enables unit 1
    EXPECT_EQ(gl.units[0].binding, tex_light3);
    for (GLuint name : {tex_wall, tex_boden, tex_wand, tex_light3}) {
        const RecTexture* t = gl.texture(name);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->has_image);
    }
    EXPECT_EQ(gl.error, static_cast<GLenum>(GL_NO_ERROR));

    EXPECT_EQ(glActiveTextureARB, &rec_glActiveTextureARB);
    EXPECT_EQ(glMultiTexCoord2fARB, &rec_glMultiTexCoord2fARB);
}

std::string eight_image_lines()
{
    std::string lines;
    for (const char* name : {"wall", "boden", "wand", "light3"})
        lines += std::string("Width of data/") + name + ".bmp: 256\nHeight of data/" + name + ".bmp: 256\n";
    return lines;
}

// Creates the render window as the program does at start; false when the creation failed.
bool create_window(bool fullscreen_wanted)
{
    return create_render_window("t", 640, 480, 16, fullscreen_wanted);
}

void fresh_platform()
{
    fake_reset();
    rec_reset();
}

}  // namespace

// The tests run beside a link to the repository's data/, so the committed images are read.
TEST(init_render_state, a_new_context_gets_its_fixed_state_lamps_entry_points_and_textures)
{
    fresh_platform();
    bool created = false;
    std::string output = bmp_capture_stdout([&] { created = create_window(false); });
    ASSERT_TRUE(created) << fake_log_dump();
    EXPECT_EQ(output, eight_image_lines());
    expect_render_state(rec_state());
    EXPECT_TRUE(fake_boxes().empty());
    destroy_render_window();
}

TEST(init_render_state, an_f1_re_creation_gives_the_new_context_the_same_state)
{
    fresh_platform();
    std::string output = bmp_capture_stdout([] { ASSERT_TRUE(create_window(false)); });
    const int first = rec_current_context();
    output += bmp_capture_stdout([] {
        destroy_render_window();
        glActiveTextureARB = nullptr;  // so that only a new lookup can set them again
        glMultiTexCoord2fARB = nullptr;
        ASSERT_TRUE(create_window(true));
    });
    ASSERT_NE(rec_current_context(), 0);
    EXPECT_NE(rec_current_context(), first);
    EXPECT_EQ(rec_context(first), nullptr) << "the old context is gone";
    EXPECT_EQ(output, eight_image_lines() + eight_image_lines());
    expect_render_state(rec_state());
    EXPECT_EQ(fake_log_count("wglGetProcAddress"), 4);
    destroy_render_window();
}

TEST(init_render_state, a_missing_multitexture_entry_point_fails_before_any_image_is_read)
{
    for (const char* name : {"glActiveTextureARB", "glMultiTexCoord2fARB"}) {
        SCOPED_TRACE(name);
        fresh_platform();
        fake_answer_boxes({IDOK});
        fake_fail_next(std::string("wglGetProcAddress ") + name);
        bool created = true;
        std::string output = bmp_capture_stdout([&] { created = create_window(false); });
        EXPECT_FALSE(created);
        EXPECT_EQ(output, "") << "no image is opened";
        EXPECT_EQ(rec_count("glGenTextures"), 0u);
        ASSERT_EQ(fake_boxes().size(), 1u);
        EXPECT_EQ(fake_boxes()[0].text, "Initialization Failed.");
        EXPECT_EQ(fake_boxes()[0].caption, "ERROR");
        EXPECT_EQ(core_view().window_count, 0) << "the creation was torn down";
        EXPECT_EQ(core_view().current_context, nullptr);
    }
}
