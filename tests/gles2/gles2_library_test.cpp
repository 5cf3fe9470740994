// tests/gles2/gles2_library_test.cpp - behaviour of the GLES 2 library that the program's frame
// does not reach: GL 1.1's texture completeness, the lighting equation with directional lights
// and attenuation, GL's errors, what ES is asked to do for a frame drawn again, and a context
// made again on a new ES context. Drawn on OpenGL ES 2 (surfaceless Mesa), read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/gles2/gles2.h"
#include "render/gl_profile.h"
#include "tests/gles2/egl_pbuffer.h"

namespace {

const int size = 16;

typedef void(APIENTRY* active_texture_fn)(GLenum);

// A new ES context with the library's state on it, current; gone after each test.
class Gles2Library : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        egl_open_pbuffer(size, size, true);
    }

    void SetUp() override
    {
        es_context = egl_create_context();
        egl_make_current(es_context);
        library = gles2_create_context(egl_es_entry);
        ASSERT_NE(library, nullptr);
    }

    void TearDown() override
    {
        gles2_destroy_context(library);
        egl_make_current(EGL_NO_CONTEXT);
        egl_destroy_context(es_context);
    }

    // A quad over the whole view, facing the eye, with the current attributes.
    static void draw_full_quad()
    {
        glBegin(GL_QUADS);
        glVertex3f(-1, -1, 0);
        glVertex3f(1, -1, 0);
        glVertex3f(1, 1, 0);
        glVertex3f(-1, 1, 0);
        glEnd();
    }

    // The centre pixel's red, green and blue.
    static std::vector<int> centre()
    {
        return pixel(size / 2, size / 2);
    }

    static std::vector<int> pixel(int x, int y)
    {
        std::vector<unsigned char> rgba(size * size * 4);
        gles2_finish_frame();
        egl_read_pixels(rgba.data());
        const unsigned char* p = &rgba[(y * size + x) * 4];
        return {p[0], p[1], p[2]};
    }

    EGLContext es_context = EGL_NO_CONTEXT;
    Gles2Context* library = nullptr;
};

// A parameterised case's name, from its table row.
template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& row)
{
    return row.param.name;
}

void expect_colour_near(const std::vector<int>& got, const float expected[3])
{
    for (int c = 0; c < 3; c++) {
        int wanted = static_cast<int>(std::lround(std::fmin(expected[c], 1.0f) * 255));
        EXPECT_NEAR(got[c], wanted, 2) << "channel " << c;
    }
}

// ---- Textures: a unit whose texture is not complete draws as if texturing were off there ----

struct TextureCase {
    const char* name;
    GLsizei width, height;
    GLint border;
    bool set_linear_filter;  // else GL's initial minification filter, which wants mipmaps
    bool upload;
    bool textured;  // the texel modulates the colour
    GLenum error;
};
// Named by its row in test listings (not by its bytes, which change from build to build).
void PrintTo(const TextureCase& row, std::ostream* out)
{
    *out << row.name;
}

class TextureCompleteness : public Gles2Library, public ::testing::WithParamInterface<TextureCase> {};

TEST_P(TextureCompleteness, DecidesWhetherTheUnitTextures)
{
    const TextureCase& c = GetParam();
    std::vector<unsigned char> texels(static_cast<size_t>((c.width + 2) * (c.height + 2)) * 3);
    for (size_t i = 0; i < texels.size(); i += 3) {
        texels[i] = 255;
        texels[i + 1] = 128;
        texels[i + 2] = 64;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    if (c.set_linear_filter) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (c.upload)
        glTexImage2D(GL_TEXTURE_2D, 0, 3, c.width, c.height, c.border, GL_RGB, GL_UNSIGNED_BYTE,
                     texels.data());
    EXPECT_EQ(glGetError(), c.error);
    glEnable(GL_TEXTURE_2D);
    glColor3f(1, 0.5f, 1);
    draw_full_quad();
    const float modulated[3] = {1, 0.5f * 128 / 255, 64.0f / 255};
    const float plain[3] = {1, 0.5f, 1};
    expect_colour_near(centre(), c.textured ? modulated : plain);
}

INSTANTIATE_TEST_SUITE_P(
    Gles2, TextureCompleteness,
    ::testing::Values(TextureCase{"power_of_two", 4, 4, 0, true, true, true, GL_NO_ERROR},
                      TextureCase{"not_power_of_two", 6, 4, 0, true, true, false, GL_INVALID_VALUE},
                      TextureCase{"with_border", 4, 4, 1, true, true, false, GL_INVALID_VALUE},
                      TextureCase{"mipmap_filter_without_mipmaps", 4, 4, 0, false, true, false, GL_NO_ERROR},
                      TextureCase{"no_image", 4, 4, 0, true, false, false, GL_NO_ERROR}),
    case_name<TextureCase>);

// ---- Lighting: GL 1.1's equation at the quad's corners (the quad is lit alike at all four) ----

struct LightCase {
    const char* name;
    GLfloat position[4];  // given under the identity modelview: eye coordinates
    GLfloat linear, quadratic;
    bool color_material;  // else material diffuse 0.5 and GL's initial ambient 0.2
};
// Named by its row in test listings (not by its bytes, which change from build to build).
void PrintTo(const LightCase& row, std::ostream* out)
{
    *out << row.name;
}

class Lighting : public Gles2Library, public ::testing::WithParamInterface<LightCase> {};

TEST_P(Lighting, FollowsTheFixedFunctionEquation)
{
    const LightCase& c = GetParam();
    const GLfloat white[4] = {1, 1, 1, 1};
    const GLfloat grey[4] = {0.5f, 0.5f, 0.5f, 1};
    glLightfv(GL_LIGHT2, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT2, GL_POSITION, c.position);
    glLightfv(GL_LIGHT2, GL_LINEAR_ATTENUATION, &c.linear);
    glLightfv(GL_LIGHT2, GL_QUADRATIC_ATTENUATION, &c.quadratic);
    glEnable(GL_LIGHT2);
    glEnable(GL_LIGHTING);
    if (c.color_material)
        glEnable(GL_COLOR_MATERIAL);
    else
        glMaterialfv(GL_FRONT, GL_DIFFUSE, grey);
    glColor3f(0.8f, 0.6f, 0.4f);
    glNormal3f(0, 0, 1);
    draw_full_quad();

    // A corner (1, 1, 0): the light's direction and distance from there.
    double dx = c.position[0] - c.position[3], dy = c.position[1] - c.position[3], dz = c.position[2];
    double distance = c.position[3] != 0 ? std::sqrt(dx * dx + dy * dy + dz * dz) : 1;
    double n_dot_l = c.position[3] != 0 ? dz / distance : c.position[2];
    double attenuation = 1;
    if (c.position[3] != 0) attenuation = 1 / (1 + c.linear * distance + c.quadratic * distance * distance);
    const double colour[3] = {0.8, 0.6, 0.4};
    float expected[3];
    for (int i = 0; i < 3; i++) {
        double ambient = c.color_material ? colour[i] : 0.2, diffuse = c.color_material ? colour[i] : 0.5;
        expected[i] = static_cast<float>(0.2 * ambient + attenuation * n_dot_l * diffuse);
    }
    expect_colour_near(centre(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Gles2, Lighting,
    ::testing::Values(LightCase{"directional", {0, 0, 1, 0}, 0, 0, true},
                      LightCase{"positional", {0, 0, 1, 1}, 0, 0, true},
                      LightCase{"linear_attenuation", {0, 0, 1, 1}, 0.5f, 0, true},
                      LightCase{"quadratic_attenuation", {0, 0, 1, 1}, 0, 1, true},
                      LightCase{"material_without_colour_material", {0, 0, 1, 0}, 0, 0, false}),
    case_name<LightCase>);

// ---- Errors: the call is refused, the error reported once ----

struct ErrorCase {
    const char* name;
    void (*calls)();
    GLenum error;
};
// Named by its row in test listings (not by its bytes, which change from build to build).
void PrintTo(const ErrorCase& row, std::ostream* out)
{
    *out << row.name;
}

class Errors : public Gles2Library, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(Errors, AreReportedOnceAndCleared)
{
    GetParam().calls();
    EXPECT_EQ(glGetError(), GetParam().error);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(
    Gles2, Errors,
    ::testing::Values(ErrorCase{"push_past_32",
                                [] {
                                    for (int i = 0; i < 32; i++) glPushMatrix();
                                },
                                GL_STACK_OVERFLOW},
                      ErrorCase{"pop_at_the_bottom", [] { glPopMatrix(); }, GL_STACK_UNDERFLOW},
                      ErrorCase{"begin_inside_begin",
                                [] {
                                    glBegin(GL_QUADS);
                                    glBegin(GL_QUADS);
                                    glEnd();
                                },
                                GL_INVALID_OPERATION},
                      ErrorCase{"end_without_begin", [] { glEnd(); }, GL_INVALID_OPERATION},
                      ErrorCase{"get_error_inside_begin",
                                [] {
                                    glBegin(GL_QUADS);
                                    glGetError();
                                    glEnd();
                                },
                                GL_INVALID_OPERATION},
                      ErrorCase{"matrix_inside_begin",
                                [] {
                                    glBegin(GL_POLYGON);
                                    glTranslatef(1, 0, 0);
                                    glEnd();
                                },
                                GL_INVALID_OPERATION},
                      ErrorCase{"third_texture_unit",
                                [] {
                                    auto active = reinterpret_cast<active_texture_fn>(
                                        gles2_get_proc_address("glActiveTextureARB"));
                                    active(GL_TEXTURE0_ARB + 2);
                                },
                                GL_INVALID_ENUM}),
    case_name<ErrorCase>);

TEST_F(Gles2Library, CallsWithoutACurrentContextChangeNothing)
{
    gles2_make_current(nullptr);
    glColor3f(0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    draw_full_quad();
    GLUquadric* quadric = gluNewQuadric();
    gluSphere(quadric, 1, 8, 8);
    gluDeleteQuadric(quadric);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    gles2_make_current(library);
    // The colour is still GL's initial white.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    draw_full_quad();
    const float white[3] = {1, 1, 1};
    expect_colour_near(centre(), white);
}

// ---- What ES is asked to do: counted by a loader that hands out counting entry points ----

std::map<std::string, int> es_calls;

typedef void(GLAPIENTRY* draw_elements_fn)(GLenum, GLsizei, GLenum, const void*);
typedef void(GLAPIENTRY* draw_arrays_fn)(GLenum, GLint, GLsizei);
typedef void(GLAPIENTRY* buffer_data_fn)(GLenum, std::ptrdiff_t, const void*, GLenum);
typedef void(GLAPIENTRY* buffer_sub_data_fn)(GLenum, std::ptrdiff_t, std::ptrdiff_t, const void*);
typedef void(GLAPIENTRY* uniform_matrix_fn)(GLint, GLsizei, GLboolean, const GLfloat*);
typedef void(GLAPIENTRY* bind_texture_fn)(GLenum, GLuint);

template <typename Function>
Function real(const char* name)
{
    return reinterpret_cast<Function>(egl_es_entry(name));
}

void GLAPIENTRY count_draw_elements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    es_calls["draw"]++;
    real<draw_elements_fn>("glDrawElements")(mode, count, type, indices);
}

void GLAPIENTRY count_draw_arrays(GLenum mode, GLint first, GLsizei count)
{
    es_calls["draw"]++;
    real<draw_arrays_fn>("glDrawArrays")(mode, first, count);
}

void GLAPIENTRY count_buffer_data(GLenum target, std::ptrdiff_t bytes, const void* data, GLenum usage)
{
    es_calls["upload"]++;
    es_calls["uploaded bytes"] += static_cast<int>(bytes);
    real<buffer_data_fn>("glBufferData")(target, bytes, data, usage);
}

void GLAPIENTRY count_buffer_sub_data(GLenum target, std::ptrdiff_t offset, std::ptrdiff_t bytes,
                                      const void* data)
{
    es_calls["upload"]++;
    es_calls["uploaded bytes"] += static_cast<int>(bytes);
    real<buffer_sub_data_fn>("glBufferSubData")(target, offset, bytes, data);
}

void GLAPIENTRY count_uniform_matrix(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)
{
    es_calls["matrix"]++;
    real<uniform_matrix_fn>("glUniformMatrix4fv")(location, count, transpose, value);
}

void GLAPIENTRY count_bind_texture(GLenum target, GLuint texture)
{
    es_calls["bind"]++;
    real<bind_texture_fn>("glBindTexture")(target, texture);
}

void* counting_entry(const char* name)
{
    const std::map<std::string, void*> counted = {
        {"glDrawElements", reinterpret_cast<void*>(&count_draw_elements)},
        {"glDrawArrays", reinterpret_cast<void*>(&count_draw_arrays)},
        {"glBufferData", reinterpret_cast<void*>(&count_buffer_data)},
        {"glBufferSubData", reinterpret_cast<void*>(&count_buffer_sub_data)},
        {"glUniformMatrix4fv", reinterpret_cast<void*>(&count_uniform_matrix)},
        {"glBindTexture", reinterpret_cast<void*>(&count_bind_texture)},
    };
    auto found = counted.find(name);
    return found != counted.end() ? found->second : egl_es_entry(name);
}

// A 2 x 2 texture of one colour on the bound name, as the program's images go (linear filters).
void upload_texture(const unsigned char rgb[3])
{
    unsigned char texels[12];
    for (int i = 0; i < 12; i++) texels[i] = rgb[i % 3];
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
}

class Gles2Counted : public Gles2Library {
protected:
    void SetUp() override
    {
        es_context = egl_create_context();
        egl_make_current(es_context);
        library = gles2_create_context(counting_entry);
        ASSERT_NE(library, nullptr);
    }

    // Four columns of quads under modelviews of their own, the texture bound again before each
    // as the program binds it; column `changed` in `colour`.
    static void draw_frame(GLuint texture, int changed, const float colour[3])
    {
        glClear(GL_COLOR_BUFFER_BIT);
        for (int column = 0; column < 4; column++) {
            glBindTexture(GL_TEXTURE_2D, texture);
            glPushMatrix();
            glTranslatef(-0.75f + 0.5f * static_cast<float>(column), 0, 0);
            glScalef(0.25f, 1, 1);
            if (column == changed)
                glColor3f(colour[0], colour[1], colour[2]);
            else
                glColor3f(1, 1, 1);
            draw_full_quad();
            glPopMatrix();
        }
        gles2_finish_frame();
    }
};

// Primitives of equal state under different modelviews are one draw; the same frame again
// uploads nothing, binds nothing and sends no matrix; a frame with one column changed uploads
// that column's vertices alone, and shows it.
TEST_F(Gles2Counted, DrawsOneRunAndUploadsOnlyWhatChanged)
{
    const unsigned char grey[3] = {128, 128, 128};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    upload_texture(grey);
    glEnable(GL_TEXTURE_2D);
    const float white[3] = {1, 1, 1}, red[3] = {1, 0, 0};
    draw_frame(texture, -1, white);
    es_calls.clear();
    draw_frame(texture, -1, white);
    EXPECT_EQ(es_calls["draw"], 1);
    EXPECT_EQ(es_calls["upload"], 0);
    EXPECT_EQ(es_calls["bind"], 0);
    EXPECT_EQ(es_calls["matrix"], 0);
    es_calls.clear();
    draw_frame(texture, 2, red);
    EXPECT_EQ(es_calls["draw"], 1);
    EXPECT_EQ(es_calls["upload"], 1);
    EXPECT_LE(es_calls["uploaded bytes"], 4 * 64) << "more than the changed quad's four vertices";
    const float grey_red[3] = {128.0f / 255, 0, 0},
                grey_white[3] = {128.0f / 255, 128.0f / 255, 128.0f / 255};
    expect_colour_near(pixel(size * 5 / 8, size / 2), grey_red);
    expect_colour_near(pixel(size * 1 / 8, size / 2), grey_white);
    // And back: the frame before shows again, from the same buffers.
    draw_frame(texture, -1, white);
    expect_colour_near(pixel(size * 5 / 8, size / 2), grey_white);
}

// A lost ES context (a WebGL context the browser lost and gave back without its objects): the
// library makes the shaders, buffers, textures and ES state again on the new one, and the same
// calls draw the same picture without the caller doing anything else.
TEST_F(Gles2Library, RestoresEverythingOnANewEsContext)
{
    const unsigned char orange[3] = {255, 128, 0};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    auto active = reinterpret_cast<active_texture_fn>(gles2_get_proc_address("glActiveTextureARB"));
    active(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_2D, texture);
    upload_texture(orange);
    glEnable(GL_TEXTURE_2D);
    active(GL_TEXTURE0_ARB);
    glClearColor(0, 0, 1, 1);
    glViewport(0, 0, size / 2, size);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glNormal3f(0, 0, 1);
    auto frame = [] {
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(1, 1, 1);
        draw_full_quad();
    };
    frame();
    std::vector<int> before_left = pixel(size / 4, size / 2), before_right = pixel(size * 3 / 4, size / 2);
    // Lit white (0.2 ambient + 1 diffuse, clamped) times orange on the left half, the clear colour
    // on the right.
    const float lit_orange[3] = {1, 128.0f / 255, 0}, blue[3] = {0, 0, 1};
    expect_colour_near(before_left, lit_orange);
    expect_colour_near(before_right, blue);

    gles2_context_lost(library);
    EGLContext fresh = egl_create_context();
    egl_make_current(fresh);
    egl_destroy_context(es_context);
    es_context = fresh;
    frame();  // drawn into nothing, as on a lost context
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ASSERT_TRUE(gles2_restore_context(library));
    frame();
    EXPECT_EQ(pixel(size / 4, size / 2), before_left);
    EXPECT_EQ(pixel(size * 3 / 4, size / 2), before_right);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Gles2Library, LooksUpOnlyTheMultitextureEntryPoints)
{
    EXPECT_NE(gles2_get_proc_address("glActiveTextureARB"), nullptr);
    EXPECT_NE(gles2_get_proc_address("glMultiTexCoord2fARB"), nullptr);
    EXPECT_EQ(gles2_get_proc_address("glClientActiveTextureARB"), nullptr);
    EXPECT_EQ(gles2_get_proc_address(nullptr), nullptr);
}

}  // namespace
