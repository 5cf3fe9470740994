// tests/unit/bmp_fixture.h - small BMP fixture files and standard-output capture for the image
// reader and scene texture tests. Header-only: each test executable includes what it uses.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <unistd.h>

typedef std::vector<unsigned char> Bytes;

// The 54-byte header of a 24-bit BMP; the fields the reader skips get plausible values.
inline Bytes bmp_header(uint32_t width, uint32_t height, uint16_t planes = 1, uint16_t bits = 24)
{
    Bytes h(54, 0);
    auto put = [&h](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) h[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    h[0] = 'B';
    h[1] = 'M';
    put(2, 54 + width * height * 3, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, width, 4);
    put(22, height, 4);
    put(26, planes, 2);
    put(28, bits, 2);
    put(34, width * height * 3, 4);
    return h;
}

inline Bytes bmp_concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A fresh directory under the test temp dir (under ctest, /tmp itself), removed with what it holds
// when the test program ends (not when a death test's child does: the parent still uses it).
inline std::string bmp_temp_dir()
{
    struct Made {
        pid_t owner = getpid();
        std::vector<std::string> dirs;
        ~Made()
        {
            if (getpid() != owner) return;
            std::error_code ignored;
            for (const std::string& dir : dirs) std::filesystem::remove_all(dir, ignored);
        }
    };
    static Made made;
    std::string pattern = testing::TempDir() + "nightwalk_bmp_XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed for " << pattern;
    made.dirs.emplace_back(name.data());
    return std::string(name.data());
}

inline void bmp_write_file(const std::string& path, const Bytes& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    if (!bytes.empty()) {
        ASSERT_EQ(fwrite(bytes.data(), bytes.size(), 1, file), 1u);
    }
    ASSERT_EQ(fclose(file), 0);
}

// Open file descriptors of this process: a reader that leaves a file open adds one.
inline int bmp_open_descriptors()
{
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    int count = 0;
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
    return count;
}

// Everything the process writes to standard output while body runs, including unflushed text.
template <typename Body>
std::string bmp_capture_stdout(Body body)
{
    fflush(stdout);
    testing::internal::CaptureStdout();
    body();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Pixel data of a fixture image: width * height * 3 bytes (no row fill), byte i = seed + 7 * i.
inline Bytes bmp_pixel_data(uint32_t width, uint32_t height, unsigned seed)
{
    Bytes data(size_t(width) * height * 3);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(seed + 7 * i);
    return data;
}

// A complete fixture file of that image.
inline Bytes bmp_image_file(uint32_t width, uint32_t height, unsigned seed)
{
    return bmp_concat(bmp_header(width, height), bmp_pixel_data(width, height, seed));
}

// What the reader makes of that image: each B, G, R turned into R, G, B.
inline Bytes bmp_rgb_block(uint32_t width, uint32_t height, unsigned seed)
{
    Bytes data = bmp_pixel_data(width, height, seed);
    for (size_t i = 0; i + 2 < data.size(); i += 3) std::swap(data[i], data[i + 2]);
    return data;
}

// Changes the working directory for the life of the object.
struct BmpWorkingDirectory {
    std::string previous;
    explicit BmpWorkingDirectory(const std::string& dir)
    {
        char buffer[4096];
        previous = getcwd(buffer, sizeof buffer) ? buffer : ".";
        if (chdir(dir.c_str()) != 0) ADD_FAILURE() << "chdir " << dir;
    }
    ~BmpWorkingDirectory()
    {
        if (chdir(previous.c_str()) != 0) ADD_FAILURE() << "chdir back to " << previous;
    }
};
