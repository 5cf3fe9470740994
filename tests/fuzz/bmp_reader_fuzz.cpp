// tests/fuzz/bmp_reader_fuzz.cpp - libFuzzer target: arbitrary file contents through load_bmp24.
// Each input is written to one temporary file per process (in /dev/shm when it exists), which the
// reader then opens by name, as the program does. Besides the sanitizers' findings, every result is
// checked against what the header bytes say the reader must do, and an accepted image against the
// file's own pixel bytes.
#include "render/bmp_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

static char input_path[64];

static void remove_input_file()
{
    unlink(input_path);
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* directory = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    snprintf(input_path, sizeof input_path, "%s/bmp_reader_fuzz.XXXXXX", directory);
    int file = mkstemp(input_path);
    if (file < 0) {
        perror("bmp_reader_fuzz: mkstemp");
        exit(2);
    }
    close(file);
    atexit(remove_input_file);
    // The reader reports on standard output; the fuzzer's own reports go to standard error.
    int null_device = open("/dev/null", O_WRONLY);
    if (null_device >= 0) {
        dup2(null_device, 1);
        close(null_device);
    }
    return 0;
}

static void write_input(const uint8_t* data, size_t size)
{
    FILE* file = fopen(input_path, "wb");
    if (file == nullptr || (size != 0 && fwrite(data, size, 1, file) != 1) || fclose(file) != 0) {
        perror("bmp_reader_fuzz: writing the input file");
        abort();
    }
}

static uint32_t u32_at(const uint8_t* data, size_t offset)
{
    return data[offset] | data[offset + 1] << 8 | data[offset + 2] << 16 |
           static_cast<uint32_t>(data[offset + 3]) << 24;
}

static unsigned u16_at(const uint8_t* data, size_t offset)
{
    return data[offset] | data[offset + 1] << 8;
}

// True when the reader must accept the file: a complete 54-byte header with one plane and 24 bits,
// a non-empty block of at most 4294967295 bytes, and at least that many bytes after offset 54.
// A missing header byte counts as -1, which can never make up a plane count of 1 or a depth of 24.
static bool must_accept(const uint8_t* data, size_t size)
{
    if (size < 54 || u16_at(data, 26) != 1 || u16_at(data, 28) != 24) return false;
    uint64_t block = static_cast<uint64_t>(u32_at(data, 18)) * u32_at(data, 22) * 3;
    return block != 0 && block <= 4294967295u && block <= size - 54;
}

static void fail(const char* what)
{
    fprintf(stderr, "bmp_reader_fuzz: %s\n", what);
    abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    write_input(data, size);
    RgbImage image;
    image.pixels = nullptr;
    bool loaded = load_bmp24(input_path, &image);
    if (loaded != must_accept(data, size))
        fail(loaded ? "accepted a file it must refuse" : "refused a file it must accept");
    if (!loaded) {
        if (image.pixels != nullptr) fail("a refused file left a pixel block in the record");
        return 0;
    }
    if (image.width != u32_at(data, 18) || image.height != u32_at(data, 22))
        fail("width or height differ from the header");
    const uint8_t* file_pixels = data + 54;
    size_t block = static_cast<size_t>(image.width) * image.height * 3;
    for (size_t i = 0; i < block; i += 3) {
        if (image.pixels[i] != file_pixels[i + 2] || image.pixels[i + 1] != file_pixels[i + 1] ||
            image.pixels[i + 2] != file_pixels[i])
            fail("pixels are not the file's B, G, R bytes turned into R, G, B");
    }
    free(image.pixels);
    return 0;
}
