// tests/unit/scene_textures_test.cpp - load_scene_textures against the recording GL: the eight
// size lines, four textures with their parameters and images, the exits on a bad file, and a
// second context getting its own four textures.
#include "render/scene_textures.h"

#include "tests/support/recording_gl.h"
#include "tests/unit/bmp_fixture.h"

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

// Recipe for one fixture file. The seed lets a check rebuild the same pixels with bmp_rgb_block
// instead of keeping a copy of them, and the four seeds differ so that one image cannot pass for
// another.
struct FixtureImage {
    const char* name;  // under data/
    uint32_t width, height;
    unsigned seed;
};

// boden and light3 have widths that are not multiples of 4: the upload must stay in the block.
// clang-format off
const FixtureImage fixture_images[4] = {
    {"wall", 4, 2, 10},
    {"boden", 3, 2, 20},
    {"wand", 4, 8, 30},
    {"light3", 2, 2, 40},
};
// clang-format on

// A working directory whose data/ holds the four fixture images, except those named in missing.
std::string fixture_dir(const std::vector<std::string>& missing = {})
{
    // Each call works in a directory from bmp_temp_dir, so a test may spoil its files. Names in
    // missing are bare, as in fixture_images: "wall", not "wall.bmp".
    const std::string dir = bmp_temp_dir();
    mkdir((dir + "/data").c_str(), 0755);
    for (const FixtureImage& image : fixture_images) {
        bool skip = false;
        for (const std::string& name : missing) skip = skip || name == image.name;
        if (!skip)
            bmp_write_file(dir + "/data/" + image.name + ".bmp",
                           bmp_image_file(image.width, image.height, image.seed));
    }
    return dir;
}

// The two lines the loader prints for one image. The path is relative, so a load finds its files
// only from a working directory that holds data/.
std::string size_lines(const char* name, uint32_t width, uint32_t height)
{
    const std::string file = std::string("data/") + name + ".bmp";
    return "Width of " + file + ": " + std::to_string(width) + "\nHeight of " + file + ": " +
           std::to_string(height) + "\n";
}

// Follows the order of fixture_images, which is also the load order: the output is compared as one
// string, so reordering the table would break the tests.
std::string fixture_lines()
{
    std::string lines;
    for (const FixtureImage& image : fixture_images)
        lines += size_lines(image.name, image.width, image.height);
    return lines;
}

void make_current_context()
{
    // The reset comes first, then a context is created and made current, because the loader's GL
    // calls act on the current context.
    rec_reset();
    rec_make_current(rec_create_context());
}

// Checks one texture of the current context against what its image should have given.
void expect_texture(GLuint name, const FixtureImage& image)
{
    // A failed ASSERT below leaves only this function and the caller goes on to its next texture,
    // so the trace tells which image a failure belongs to.
    SCOPED_TRACE(image.name);
    const RecTexture* t = rec_state().texture(name);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->mag_filter, GL_LINEAR);
    EXPECT_EQ(t->min_filter, GL_LINEAR);
    EXPECT_EQ(t->wrap_s, GL_REPEAT);
    EXPECT_EQ(t->wrap_t, GL_REPEAT);
    // Two filters and two wrap modes, each set once.
    EXPECT_EQ(t->parameter_calls, 4);
    EXPECT_EQ(t->image_uploads, 1);
    ASSERT_TRUE(t->has_image);
    EXPECT_EQ(t->width, static_cast<GLsizei>(image.width));
    EXPECT_EQ(t->height, static_cast<GLsizei>(image.height));
    // The old GL form of an internal format: a count of colour components, here three for RGB.
    EXPECT_EQ(t->internal_format, 3);
    EXPECT_EQ(t->border, 0);
    EXPECT_EQ(t->format, static_cast<GLenum>(GL_RGB));
    EXPECT_EQ(t->type, static_cast<GLenum>(GL_UNSIGNED_BYTE));
    // GL reads exactly the block: rows packed at width * 3 bytes, nothing beyond
    EXPECT_EQ(t->bytes_read, size_t(image.width) * image.height * 3);
    EXPECT_EQ(t->pixels, bmp_rgb_block(image.width, image.height, image.seed));
}

}  // namespace

TEST(load_scene_textures, four_good_files_give_eight_lines_and_four_textures)
{
    make_current_context();
    // Has to be in place before the load and stay alive during it, since the loader opens data/
    // relative to the working directory.
    BmpWorkingDirectory cwd(fixture_dir());
    std::string output = bmp_capture_stdout([] { load_scene_textures(); });
    EXPECT_EQ(output, fixture_lines());

    const GLuint names[4] = {tex_wall, tex_boden, tex_wand, tex_light3};
    // A set drops duplicates, so four entries mean that no two variables share a name. Zero is
    // ruled out as well, being GL's default texture object.
    const std::set<GLuint> distinct(names, names + 4);
    EXPECT_EQ(distinct.size(), 4u);
    EXPECT_EQ(distinct.count(0), 0u);
    for (int i = 0; i < 4; ++i) expect_texture(names[i], fixture_images[i]);

    // names requested two at a time: wall and boden first, wand and light3 second
    std::vector<const RecCall*> generations;
    // Keeps pointers to the recorded calls, so they are read below before any further GL call is
    // made.
    for (const RecCall& call : rec_calls())
        if (std::string(call.name) == "glGenTextures") generations.push_back(&call);
    ASSERT_EQ(generations.size(), 2u);
    EXPECT_EQ(generations[0]->args[0], 2);
    EXPECT_EQ(generations[1]->args[0], 2);
    EXPECT_LT(tex_wall, tex_boden);
    EXPECT_LT(tex_boden, tex_wand);
    EXPECT_LT(tex_wand, tex_light3);

    const RecContext& gl = rec_state();
    EXPECT_EQ(gl.active_unit, 0);
    // The binding left behind is that of the last image loaded, and unit 1 is never bound.
    EXPECT_EQ(gl.units[0].binding, tex_light3);
    EXPECT_EQ(gl.units[1].binding, 0u);
    EXPECT_EQ(gl.unpack_alignment, 4) << "the default alignment is back for the rest of the program";
    // A row of wand is 4 * 3 = 12 bytes, which already ends on a 4-byte boundary, so the default
    // alignment reads it packed. Rows of boden (9 bytes) and light3 (6 bytes) would be read with
    // padding at that setting: boden as 12 + 9 = 21 bytes instead of 18.
    EXPECT_EQ(gl.texture(tex_wand)->unpack_alignment, 4);
    EXPECT_EQ(gl.error, static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(rec_faults().empty());
}

TEST(load_scene_textures, committed_images_load_as_256_by_256_textures)
{
    make_current_context();  // the tests run beside (a link to) the repository's data/
    std::string output = bmp_capture_stdout([] { load_scene_textures(); });
    std::string expected;
    for (const char* name : {"wall", "boden", "wand", "light3"}) expected += size_lines(name, 256, 256);
    EXPECT_EQ(output, expected);
    for (GLuint name : {tex_wall, tex_boden, tex_wand, tex_light3}) {
        const RecTexture* t = rec_state().texture(name);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->has_image);
        // 196,608 bytes: rows of 768 bytes, a multiple of 4, with no padding to skip.
        EXPECT_EQ(t->bytes_read, 256u * 256u * 3u);
    }
}

TEST(load_scene_textures, a_new_context_reads_the_files_again_and_gets_its_own_names)
{
    make_current_context();
    BmpWorkingDirectory cwd(fixture_dir());
    const int first = rec_current_context();
    std::string output = bmp_capture_stdout([] { load_scene_textures(); });
    // The first context goes before the second exists, so the textures checked below can only come
    // from the second load.
    rec_delete_context(first);
    const int second = rec_create_context();
    rec_make_current(second);
    output += bmp_capture_stdout([] { load_scene_textures(); });

    EXPECT_EQ(output, fixture_lines() + fixture_lines());
    EXPECT_EQ(rec_context(first), nullptr);
    // Read after the second load, which has set the four variables anew. The single upload
    // expected of each texture shows that the new objects were filled once, not shared with the
    // first load.
    const GLuint names[4] = {tex_wall, tex_boden, tex_wand, tex_light3};
    for (int i = 0; i < 4; ++i) expect_texture(names[i], fixture_images[i]);
    EXPECT_EQ(rec_state().id, second);
    EXPECT_EQ(rec_state().textures.size(), 5u) << "four textures and the default object";
}

namespace {

// Prints at exit how many texture names were requested, after whatever the loader printed.
void report_generations_at_exit()
{
    // exit() runs its handlers before it flushes and closes the streams, so this line still
    // reaches the redirected output, after the loader's own text.
    printf("glGenTextures calls: %zu\n", rec_count("glGenTextures"));
}

// Child side of a death test: load in dir with standard output going to out_path, on a GL that
// takes only power-of-two sides when asked.
void load_in(const std::string& dir, const std::string& out_path, bool power_of_two_gl = false)
{
    // The redirection follows the change of directory, so out_path must be absolute for the parent
    // to find the same file. Status 99 marks a failed set-up and cannot be mistaken for the
    // loader's 1.
    if (chdir(dir.c_str()) != 0 || freopen(out_path.c_str(), "w", stdout) == nullptr) std::_Exit(99);
    make_current_context();
    rec_require_power_of_two_textures(power_of_two_gl);
    // Registered before the load, which is expected not to return.
    std::atexit(report_generations_at_exit);
    load_scene_textures();
    // _Exit skips the handler above, so a loader that returned shows both in the status and in the
    // missing count line.
    std::_Exit(98);  // not reached: the loader exits
}

std::string file_text(const std::string& path)
{
    // A file that cannot be opened gives an empty string, which fails the comparison because the
    // expected text always ends with the count line.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(load_scene_textures, a_bad_image_ends_the_process_with_status_1_before_any_texture)
{
    struct BadCase {
        const char* what;
        const char* image;                              // the image that is spoilt
        std::function<void(const std::string&)> spoil;  // given the image's path
        bool power_of_two_gl;                           // a GL that takes only power-of-two sides
        // What the loader should print up to its exit; the count line is added where the cases are
        // run.
        std::string output;
    };
    // A failed ASSERT in these lambdas returns from the lambda alone: the failure is recorded and
    // the case still runs.
    const auto remove_file = [](const std::string& path) { ASSERT_EQ(unlink(path.c_str()), 0); };
    // Returns the function that does the spoiling. The sizes are captured by value because it runs
    // long after this call has ended.
    const auto with_size = [](uint32_t width, uint32_t height) {
        return [width, height](const std::string& path) {
            bmp_write_file(path, bmp_image_file(width, height, 5));
        };
    };
    // Writes no pixel data, so a size can be claimed that no test could store: 1 x 715827883
    // pixels at 3 bytes each are 2,147,483,649 bytes, two more than a signed 32-bit integer holds.
    const auto header_only = [](uint32_t width, uint32_t height) {
        return [width, height](const std::string& path) { bmp_write_file(path, bmp_header(width, height)); };
    };
    // Opening a pipe for reading normally blocks until a writer appears, so a loader that simply
    // opened it would hang here.
    const auto as_pipe = [](const std::string& path) {
        ASSERT_EQ(unlink(path.c_str()), 0);
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    };
    // As with the pipe, the expected text has no size lines for this image: it is refused before
    // its header is reported.
    const auto as_directory = [](const std::string& path) {
        ASSERT_EQ(unlink(path.c_str()), 0);
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    };
    // Printed before any fault in light3 is met. That the glGenTextures count is 0 even then shows
    // that all four images are read before the first texture name is requested.
    const std::string wall_to_wand =
        size_lines("wall", 4, 2) + size_lines("boden", 3, 2) + size_lines("wand", 4, 8);
    // clang-format off
    const BadCase cases[] = {
        {"boden missing: wand and light3 are never opened", "boden", remove_file, false,
         size_lines("wall", 4, 2) + "File Not Found : data/boden.bmp\n"},
        {"wall missing", "wall", remove_file, false, "File Not Found : data/wall.bmp\n"},
        {"light3 with 2 planes", "light3",
         [](const std::string& path) { bmp_write_file(path, bmp_concat(bmp_header(2, 2, 2, 24), Bytes(12, 1))); },
         false, wall_to_wand + size_lines("light3", 2, 2) + "Planes from data/light3.bmp is not 1: 2\n"},
        {"wall wider than GL's largest side", "wall", with_size(16385, 1), false,
         size_lines("wall", 16385, 1) +
             "Image in data/wall.bmp is too large for a texture: 16385 x 1 pixels, sides up to 16384\n"},
        {"light3 taller than GL's largest side", "light3", with_size(1, 16385), false,
         wall_to_wand + size_lines("light3", 1, 16385) +
             "Image in data/light3.bmp is too large for a texture: 1 x 16385 pixels, sides up to 16384\n"},
        {"boden refused by the proxy of a power-of-two GL", "boden", with_size(3, 2), true,
         size_lines("wall", 4, 2) + size_lines("boden", 3, 2) +
             "Image in data/boden.bmp cannot be a texture here: 3 x 2 pixels\n"},
        // Only a header: the refusal comes from it, before a block of 2 GB is allocated and read.
        {"wall of 1 x 715827883 pixels, header only", "wall", header_only(1, 715827883), false,
         size_lines("wall", 1, 715827883) +
             "Image in data/wall.bmp is too large for a texture: 1 x 715827883 pixels, sides up to 16384\n"},
        {"boden refused by the proxy, header only", "boden", header_only(3, 2), true,
         size_lines("wall", 4, 2) + size_lines("boden", 3, 2) +
             "Image in data/boden.bmp cannot be a texture here: 3 x 2 pixels\n"},
        {"wand a named pipe: refused without waiting for a writer", "wand", as_pipe, false,
         size_lines("wall", 4, 2) + size_lines("boden", 3, 2) + "data/wand.bmp is a named pipe, not an image file\n"},
        {"wall a directory", "wall", as_directory, false, "data/wall.bmp is a directory, not an image file\n"},
    };
    // clang-format on
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh directory for each case, so that one case's damage does not reach the next.
        const std::string dir = fixture_dir();
        c.spoil(dir + "/data/" + c.image + ".bmp");
        const std::string out_path = dir + "/stdout.txt";
        // The load runs in a child process, as it ends in exit(); the parent's working directory
        // and recorder stay as they were. EXPECT_EXIT matches standard error only, and the empty
        // pattern accepts whatever is there, so standard output is checked through the file.
        EXPECT_EXIT(load_in(dir, out_path, c.power_of_two_gl), testing::ExitedWithCode(1), "");
        EXPECT_EQ(file_text(out_path), c.output + "glGenTextures calls: 0\n");
    }
}

TEST(load_scene_textures, images_at_gl_limits_are_taken)
{
    // The largest side GL takes, and power-of-two sides on a GL that wants them.
    struct LimitCase {
        const char* what;
        uint32_t width, height;
        bool power_of_two_gl;
    };
    // clang-format off
    const LimitCase cases[] = {
        {"16384 x 1", 16384, 1, false},
        {"1 x 16384", 1, 16384, false},
        {"8 x 4 on a power-of-two GL", 8, 4, true},
    };
    // clang-format on
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        make_current_context();
        rec_require_power_of_two_textures(c.power_of_two_gl);
        const std::string dir = bmp_temp_dir();
        mkdir((dir + "/data").c_str(), 0755);
        // All four files get the same size and seed: only the limits are tested here, not which
        // image lands in which texture.
        for (const char* name : {"wall", "boden", "wand", "light3"})
            bmp_write_file(dir + "/data/" + name + ".bmp", bmp_image_file(c.width, c.height, 3));
        BmpWorkingDirectory cwd(dir);
        std::string output = bmp_capture_stdout([] { load_scene_textures(); });
        // Both refusals of a size contain the word "texture" and the size lines do not, so its
        // absence means that no image was refused.
        EXPECT_EQ(output.find("texture"), std::string::npos) << output;
        for (GLuint name : {tex_wall, tex_boden, tex_wand, tex_light3}) {
            const RecTexture* t = rec_state().texture(name);
            ASSERT_NE(t, nullptr);
            EXPECT_TRUE(t->has_image);
            EXPECT_EQ(t->width, static_cast<GLsizei>(c.width));
            EXPECT_EQ(t->height, static_cast<GLsizei>(c.height));
        }
        EXPECT_EQ(rec_state().error, static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(rec_faults().empty());
    }
    // The last case leaves the restriction on; it is lifted here for tests that run later in this
    // process with sides such as 3.
    rec_require_power_of_two_textures(false);
}
