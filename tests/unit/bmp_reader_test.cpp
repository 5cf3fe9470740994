// tests/unit/bmp_reader_test.cpp - load_bmp24 on small fixture files: exact standard output,
// result, fields, pixel order, and no file left open; plus a BMP written by ImageMagick.
#include "render/bmp_reader.h"

#include "tests/unit/bmp_fixture.h"

#include <sstream>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace {

// Text with every "{}" replaced by path.
std::string with_path(std::string text, const std::string& path)
{
    // The search resumes behind the inserted path, so a path that itself held "{}" would not be
    // expanded again and the loop ends.
    for (size_t at = text.find("{}"); at != std::string::npos; at = text.find("{}", at + path.size()))
        text.replace(at, 2, path);
    return text;
}

// The lines expected ahead of any planes, bits or pixel message, with "{}" left for with_path to
// fill in.
std::string size_lines(unsigned long width, unsigned long height)
{
    return "Width of {}: " + std::to_string(width) + "\nHeight of {}: " + std::to_string(height) + "\n";
}

// Cuts a fixture short to test end of file inside a field; count must not exceed the size of
// bytes.
Bytes first_bytes(const Bytes& bytes, size_t count)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(count));
}

// A header whose skipped fields hold nonsense, and whose data offset points elsewhere.
Bytes odd_header(uint32_t width, uint32_t height)
{
    Bytes h = bmp_header(width, height);
    // Offsets 18 to 29 stay intact, since width, height, planes and bits are what the reader uses.
    // Bytes 10 and 11 make the data offset 0xA5A5, or 42405, far past the end of the 60-byte
    // fixture.
    for (size_t at : {0u, 1u, 2u, 6u, 10u, 11u, 14u, 30u, 34u, 38u, 42u, 46u, 50u, 53u}) h[at] = 0xA5;
    return h;
}

// One row of the table: a file to write, and what load_bmp24 must print and return for it. The
// pixels are compared only when the load succeeds.
struct ReaderCase {
    const char* what;
    bool present;  // false: the file does not exist
    Bytes file;
    std::string output;  // "{}" stands for the path
    bool loaded;
    Bytes pixels;  // the block after a successful read
};

}  // namespace

// The odd planes and bits values come from EOF counting as -1 in each missing byte. With both
// planes bytes gone, -1 - 256 = -257, which is 65279 in 16 bits; with only the high byte gone, 1 -
// 256 gives 65281, and for bits 24 - 256 gives 65304. The empty file fails both checks but reports
// planes alone, which fixes their order.
TEST(load_bmp24, reports_each_file_exactly_and_reads_pixels_from_offset_54)
{
    // Two pixels in file order, B, G, R each; swapping the outer bytes of each gives 3, 2, 1, 6,
    // 5, 4.
    const Bytes pixels_2x1 = {1, 2, 3, 4, 5, 6};
    const Bytes read_error = {};
    // Expected for a block that is one byte short or absent, and also for a zero width or height.
    const std::string bad_read = "Error reading image data from {}.\n";
    // 3 x 2: rows of 9 bytes, each followed by 3 fill bytes (0xF0..); the block takes 18 bytes.
    const Bytes rows_3x2 = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0xF0, 0xF1, 0xF2,   // bottom row
                            11, 12, 13, 14, 15, 16, 17, 18, 19, 0xF3, 0xF4, 0xF5};  // top row
    // clang-format off
    const ReaderCase cases[] = {
        {"missing file", false, {}, "File Not Found : {}\n", false, {}},
        {"planes 2", true, bmp_concat(bmp_header(2, 1, 2, 24), pixels_2x1),
         size_lines(2, 1) + "Planes from {} is not 1: 2\n", false, {}},
        {"16 bits per pixel", true, bmp_concat(bmp_header(2, 1, 1, 16), pixels_2x1),
         size_lines(2, 1) + "Bpp from {} is not 24: 16\n", false, {}},
        {"empty file: every byte is EOF", true, {},
         size_lines(4278124287ul, 4278124287ul) + "Planes from {} is not 1: 65279\n", false, {}},
        {"10 bytes", true, first_bytes(bmp_header(2, 1), 10),
         size_lines(4278124287ul, 4278124287ul) + "Planes from {} is not 1: 65279\n", false, {}},
        {"26 bytes: both planes bytes missing", true, first_bytes(bmp_header(2, 1), 26),
         size_lines(2, 1) + "Planes from {} is not 1: 65279\n", false, {}},
        {"27 bytes: high planes byte missing", true, first_bytes(bmp_header(2, 1), 27),
         size_lines(2, 1) + "Planes from {} is not 1: 65281\n", false, {}},
        {"29 bytes: high bits byte missing", true, first_bytes(bmp_header(2, 1), 29),
         size_lines(2, 1) + "Bpp from {} is not 24: 65304\n", false, {}},
        {"header only", true, bmp_header(2, 1), size_lines(2, 1) + bad_read, false, {}},
        {"one pixel byte short", true, bmp_concat(bmp_header(2, 1), {1, 2, 3, 4, 5}),
         size_lines(2, 1) + bad_read, false, {}},
        {"zero width", true, bmp_concat(bmp_header(0, 5), pixels_2x1),
         size_lines(0, 5) + bad_read, false, {}},
        {"zero height", true, bmp_concat(bmp_header(5, 0), pixels_2x1),
         size_lines(5, 0) + bad_read, false, {}},
        {"negative height (top-down)", true, bmp_concat(bmp_header(2, 0xFFFFFFFFu), pixels_2x1),
         size_lines(2, 4294967295ul) + "Image in {} is too large: 2 x 4294967295 pixels\n", false, {}},
        {"one pixel above the limit", true, bmp_concat(bmp_header(1431655766u, 1), pixels_2x1),
         size_lines(1431655766ul, 1) + "Image in {} is too large: 1431655766 x 1 pixels\n", false, {}},
        // width * height * 3 wraps in 64 bits to 1399 bytes, which the file holds
        {"size whose triple wraps 64 bits", true,
         bmp_concat(bmp_header(4294571377u, 2863575501u), Bytes(1400, 7)),
         size_lines(4294571377ul, 2863575501ul) +
             "Image in {} is too large: 4294571377 x 2863575501 pixels\n",
         false, {}},
        {"2 x 1: B,G,R becomes R,G,B", true, bmp_concat(bmp_header(2, 1), pixels_2x1), size_lines(2, 1), true,
         {3, 2, 1, 6, 5, 4}},
        {"trailing bytes are ignored", true,
         bmp_concat(bmp_concat(bmp_header(2, 1), pixels_2x1), {9, 9, 9, 9}),
         size_lines(2, 1), true, {3, 2, 1, 6, 5, 4}},
        {"skipped fields and data offset are not consulted", true, bmp_concat(odd_header(2, 1), pixels_2x1),
         size_lines(2, 1), true, {3, 2, 1, 6, 5, 4}},
        {"width 3: fill bytes are not skipped", true, bmp_concat(bmp_header(3, 2), rows_3x2),
         size_lines(3, 2), true, {3, 2, 1, 6, 5, 4, 9, 8, 7, 0xF2, 0xF1, 0xF0, 13, 12, 11, 16, 15, 14}},
    };
    // clang-format on
    const std::string dir = bmp_temp_dir();
    // Numbering gives each case its own path, so the missing file cannot be found under a name
    // another case wrote.
    int case_number = 0;
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir + "/case" + std::to_string(case_number++) + ".bmp";
        if (c.present) bmp_write_file(path, c.file);
        // Counted after the fixture is written and closed. The count includes the descriptor used
        // for listing, but so does the later one, so the two compare equal unless the reader
        // leaks.
        const int descriptors = bmp_open_descriptors();
        // The pointer starts null, so the check on refused images accepts a reader that never
        // touches it as well as one that resets it.
        RgbImage image = {0xDEAD, 0xBEEF, nullptr};
        bool loaded = false;
        // The capture returns only the text, so the result comes out through the reference to
        // loaded.
        std::string output = bmp_capture_stdout([&] { loaded = load_bmp24(path.c_str(), &image); });
        EXPECT_EQ(output, with_path(c.output, path));
        EXPECT_EQ(loaded, c.loaded);
        EXPECT_EQ(bmp_open_descriptors(), descriptors) << "the file was left open";
        if (loaded) {
            EXPECT_EQ(image.width * image.height * 3u, c.pixels.size());
            // In the 3 x 2 case the 18 bytes run straight through the first row's fill, so the
            // block ends with the pixel 14, 15, 16 and the rest of the file is unread.
            EXPECT_EQ(Bytes(image.pixels, image.pixels + c.pixels.size()), c.pixels);
            // A loaded block belongs to the caller and is released with free.
            free(image.pixels);
        } else if (output.find("Error reading") != std::string::npos ||
                   output.find("too large") != std::string::npos) {
            // Checked for these two messages only; the other refusals are not held to it here.
            EXPECT_EQ(image.pixels, nullptr) << "a refused image keeps no block";
        }
    }
}

// Names that are no regular file are refused at once: a named pipe without a writer would block
// an ordinary open forever, and a directory would read as nonsense sizes. Nothing is left open.
TEST(load_bmp24, refuses_what_is_not_a_regular_file_without_blocking)
{
    const std::string dir = bmp_temp_dir();
    const std::string fifo = dir + "/pipe.bmp", directory = dir + "/folder.bmp",
                      socket_path = dir + "/socket.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    // The socket stays open through all the cases, so it is in both descriptor counts and does not
    // disturb the comparison.
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, to leave room for the terminating zero. That zero comes from the cleared
    // address, because string::copy adds none.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    socket_path.copy(address.sun_path, socket_path.size());
    // Binding is what creates the socket's entry in the directory. No listen is needed, as only
    // the kind of file matters.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const struct {
        std::string path;
        const char* kind;
        // clang-format off
    } cases[] = {
        {fifo, "named pipe"},
        {directory, "directory"},
        {"/dev/zero", "device"},  // would read zeros for ever
        {socket_path, "socket"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const int descriptors = bmp_open_descriptors();
        RgbImage image = {0xDEAD, 0xBEEF, nullptr};
        // Starts true, the opposite of the expected result, so the check below proves that the
        // call returned false.
        bool loaded = true;
        std::string output = bmp_capture_stdout([&] { loaded = load_bmp24(c.path.c_str(), &image); });
        // This is the whole output: with no width or height lines, the refusal must come before
        // the header is reported.
        EXPECT_EQ(output, c.path + " is a " + c.kind + ", not an image file\n");
        EXPECT_FALSE(loaded);
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(bmp_open_descriptors(), descriptors) << "the file was left open";
    }
    close(listener);
}

TEST(read_u32le, sums_bytes_little_endian_with_eof_as_minus_one)
{
    const std::string path = bmp_temp_dir() + "/u32.bin";
    // Seven bytes serve three reads: one full, one that runs out at its last byte, and one that
    // finds nothing.
    bmp_write_file(path, {0x78, 0x56, 0x34, 0x12, 0xFF, 0xFE, 0x01});
    FILE* file = fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(read_u32le(file), 0x12345678u);
    // 0xFF + 0xFE * 2^8 + 0x01 * 2^16 + (-1) * 2^24, wrapped to 32 bits
    EXPECT_EQ(read_u32le(file), 0xFF01FEFFu);
    // Four times EOF: -(1 + 256 + 65536 + 16777216) = -16843009, which wraps to this value. The
    // empty and 10-byte files above show it as their width and height.
    EXPECT_EQ(read_u32le(file), 4278124287u);
    fclose(file);
}

TEST(read_u16le, sums_two_bytes_and_lets_the_caller_take_16_bits)
{
    const std::string path = bmp_temp_dir() + "/u16.bin";
    // Three bytes give one full read, one with its high byte missing and one with both missing.
    bmp_write_file(path, {0x34, 0x12, 0x07});
    FILE* file = fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(read_u16le(file), 0x1234);
    // 7 - 256 = -249 becomes 65287 once cut to 16 bits.
    EXPECT_EQ(static_cast<uint16_t>(read_u16le(file)), 0x07 + 0xFF00);  // 7 + (-1) * 256
    EXPECT_EQ(static_cast<uint16_t>(read_u16le(file)), 65279);
    fclose(file);
}

namespace {

// Runs a shell command and returns what it printed; status in *status.
std::string run_command(const std::string& command, int* status)
{
    std::string text;
    // Only standard output comes through the pipe; the command's error messages go where the
    // test's own do.
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *status = -1;
        // A command that could not be started gives empty text and -1, so the callers' check for
        // status 0 catches it too.
        return text;
    }
    char buffer[256];
    // Text is appended by the count read, not up to a zero byte, and pclose follows only once the
    // output has ended.
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    *status = pclose(pipe);
    return text;
}

}  // namespace

// ImageMagick's writer, and its own reading of the pixels, are independent of ours.
TEST(load_bmp24, reads_a_bmp_written_by_imagemagick_with_the_pixels_it_reports)
{
    // The tool is optional on a test machine, so its absence skips the test instead of failing it.
    if (access("/usr/bin/convert", X_OK) != 0)
        GTEST_SKIP() << "/usr/bin/convert (ImageMagick) is not installed";
    const std::string dir = bmp_temp_dir();
    // Four pixels make a row of 12 bytes, already a multiple of 4, so the file has no fill bytes.
    // The reader does not skip fill, and a width of 3 would shift the later rows.
    const int width = 4, height = 3;
    std::ostringstream ppm;
    ppm << "P3\n" << width << " " << height << "\n255\n";
    // The three channels follow different steps and stay within 0 to 255 (red ends at 225, green
    // at 63), so swapped channels or misplaced pixels show up.
    for (int i = 0; i < width * height; ++i)
        ppm << (i * 20 + 5) << " " << (250 - i * 17) << " " << (i * 37 % 256) << "\n";
    const std::string source = dir + "/source.ppm", bmp = dir + "/magick.bmp";
    const std::string text = ppm.str();
    bmp_write_file(source, Bytes(text.begin(), text.end()));
    int status = 0;
    // BMP3 selects the 40-byte info header, which puts the pixels at offset 54, and truecolor
    // keeps the writer from choosing a palette for so few colours.
    run_command("/usr/bin/convert " + source + " -type truecolor BMP3:" + bmp, &status);
    ASSERT_EQ(status, 0);
    std::string listing = run_command("/usr/bin/convert " + bmp + " -depth 8 txt:-", &status);
    ASSERT_EQ(status, 0);

    RgbImage image = {0, 0, nullptr};
    // ASSERT_TRUE inside the lambda leaves only the lambda, so the size checks below still run
    // after a failed load.
    std::string output = bmp_capture_stdout([&] { ASSERT_TRUE(load_bmp24(bmp.c_str(), &image)); });
    EXPECT_EQ(output, with_path(size_lines(width, height), bmp));
    ASSERT_EQ(image.width, static_cast<uint32_t>(width));
    ASSERT_EQ(image.height, static_cast<uint32_t>(height));

    // txt: lines are "x,y: (r,g,b)  #...", y counted from the top; the file stores rows bottom-up.
    int checked = 0;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        int x, y, r, g, b;
        // Skips the listing's header line and whatever does not parse as a position with three
        // channels.
        if (line[0] == '#' || sscanf(line.c_str(), "%d,%d: (%d,%d,%d)", &x, &y, &r, &g, &b) != 5) continue;
        SCOPED_TRACE(line);
        // The row is flipped: the top left pixel, x = 0 and y = 0, is pixel (3 - 1 - 0) * 4 + 0 =
        // 8, at byte 24.
        const unsigned char* p = image.pixels + ((height - 1 - y) * width + x) * 3;
        EXPECT_EQ(p[0], r);
        EXPECT_EQ(p[1], g);
        EXPECT_EQ(p[2], b);
        ++checked;
    }
    // Without this count, a listing in another format would have all its lines skipped and the
    // test would pass having compared nothing.
    EXPECT_EQ(checked, width * height);
    free(image.pixels);
}
