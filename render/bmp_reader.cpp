// render/bmp_reader.cpp - reads an uncompressed 24-bit BMP into an RgbImage; reports every step
// and failure as a line on standard output. Needs only the C standard library.
//
// Contract of load_bmp24:
//   - header fields are read at fixed offsets: width at 18, height at 22, planes at 26 (must be 1),
//     bits per pixel at 28 (must be 24); offsets 0..17 and 30..53 are skipped unread;
//   - pixel data is always taken from offset 54 (the data-offset field at 10 is not consulted), as
//     width * height * 3 bytes back to back: row fill bytes are not skipped, rows keep file order;
//   - a header read past the end of the file takes -1 for each missing byte, as fgetc gives it;
//   - width * height * 3 above 4294967295 bytes is refused before anything is allocated, and so
//     is an empty block (a side of 0), with the failed read's line: such a read never completes;
//   - B, G, R is turned into R, G, B in place;
//   - only a regular file is read: a named pipe, directory, device or socket is refused at once,
//     without waiting for a writer or a device;
//   - the file is closed on every path; on false the record holds no usable image and no block;
//   - open_bmp24 and read_bmp24_pixels are its two halves, so that a caller can refuse an image
//     from its header before the block is allocated and read.
#include "render/bmp_reader.h"

#include <cstdlib>

#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

// The largest pixel block accepted: the size has to fit an unsigned 32-bit count.
static const uint64_t max_block_size = 4294967295u;

uint32_t read_u32le(FILE* stream)
{
    // Unsigned arithmetic wraps: an EOF (-1) byte enters the sum as 0xFFFFFFFF times its weight.
    uint32_t b0 = static_cast<uint32_t>(fgetc(stream));
    uint32_t b1 = static_cast<uint32_t>(fgetc(stream));
    uint32_t b2 = static_cast<uint32_t>(fgetc(stream));
    uint32_t b3 = static_cast<uint32_t>(fgetc(stream));
    return b0 + b1 * 0x100u + b2 * 0x10000u + b3 * 0x1000000u;
}

int read_u16le(FILE* stream)
{
    int b0 = fgetc(stream);
    int b1 = fgetc(stream);
    return b0 + b1 * 0x100;
}

// Swaps the first and third byte of every 3-byte group.
static void bgr_to_rgb(unsigned char* block, size_t size)
{
    for (size_t i = 0; i + 2 < size; i += 3) {
        unsigned char blue = block[i];
        block[i] = block[i + 2];
        block[i + 2] = blue;
    }
}

// Checks planes and bit depth, which follow the height field; false once a line is printed.
static bool read_format(FILE* file, const char* path)
{
    unsigned planes = static_cast<uint16_t>(read_u16le(file));
    if (planes != 1) {
        printf("Planes from %s is not 1: %u\n", path, planes);
        return false;
    }
    unsigned bits = static_cast<uint16_t>(read_u16le(file));
    if (bits != 24) {
        printf("Bpp from %s is not 24: %u\n", path, bits);
        return false;
    }
    return true;
}

// Refuses, before anything is allocated, a block above the limit and an empty one (whose read
// never counts as complete); false once a line is printed.
static bool readable_block_size(const char* path, RgbImage* image)
{
    // width * height fits 64 bits; compared with the limit / 3 it never needs the wider product.
    uint64_t pixel_count = static_cast<uint64_t>(image->width) * image->height;
    if (pixel_count > 0 && pixel_count <= max_block_size / 3) return true;
    image->pixels = nullptr;
    if (pixel_count == 0)
        printf("Error reading image data from %s.\n", path);
    else
        printf("Image in %s is too large: %lu x %lu pixels\n", path, static_cast<unsigned long>(image->width),
               static_cast<unsigned long>(image->height));
    return false;
}

// Allocates and fills image->pixels from the current file position (offset 54).
static bool read_pixels(FILE* file, const char* path, RgbImage* image)
{
    size_t size = static_cast<size_t>(static_cast<uint64_t>(image->width) * image->height * 3);
    image->pixels = static_cast<unsigned char*>(malloc(size));
    if (image->pixels == nullptr) {
        printf("Error allocating memory for color-corrected image data");
        return false;
    }
    if (fread(image->pixels, size, 1, file) != 1) {
        printf("Error reading image data from %s.\n", path);
        // The record holds no image after a failed read, so nothing is left for the caller to free.
        free(image->pixels);
        image->pixels = nullptr;
        return false;
    }
    bgr_to_rgb(image->pixels, size);
    return true;
}

// Reads the header fields of an opened file and leaves it at the pixel data (offset 54).
static bool read_header(FILE* file, const char* path, RgbImage* image)
{
    fseek(file, 18, SEEK_CUR);
    image->width = read_u32le(file);
    printf("Width of %s: %lu\n", path, static_cast<unsigned long>(image->width));
    image->height = read_u32le(file);
    printf("Height of %s: %lu\n", path, static_cast<unsigned long>(image->height));
    if (!read_format(file, path)) return false;
    fseek(file, 24, SEEK_CUR);
    return readable_block_size(path, image);
}

// What a file is when it is not a regular one, for the message; null for a regular file.
static const char* odd_file_kind(unsigned mode)
{
#ifdef _WIN32
    switch (mode & _S_IFMT) {
    case _S_IFREG: return nullptr;
    case _S_IFDIR: return "directory";
    case _S_IFCHR: return "device";
    default: return "file of another kind";
    }
#else
    if (S_ISREG(mode)) return nullptr;
    if (S_ISDIR(mode)) return "directory";
    if (S_ISFIFO(mode)) return "named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "device";
    if (S_ISSOCK(mode)) return "socket";
    return "file of another kind";
#endif
}

// Prints the refusal of a path that names no regular file; false when it is one.
static bool refuse_odd_file(const char* path, unsigned mode)
{
    const char* kind = odd_file_kind(mode);
    if (kind == nullptr) return false;
    printf("%s is a %s, not an image file\n", path, kind);
    return true;
}

// Opens path for binary reading if it is a regular file; otherwise prints why not and gives null.
// A named pipe would block an ordinary open until a writer comes, and a device may never end, so
// the file is opened without waiting and looked at before anything is read.
static FILE* open_regular_file(const char* path)
{
#ifdef _WIN32
    FILE* file = fopen(path, "rb");
    struct _stat status;
    if (file == nullptr) {
        if (_stat(path, &status) != 0 || !refuse_odd_file(path, status.st_mode))
            printf("File Not Found : %s\n", path);
        return nullptr;
    }
    if (_fstat(_fileno(file), &status) == 0 && refuse_odd_file(path, status.st_mode)) {
        fclose(file);
        return nullptr;
    }
    return file;
#else
    struct stat status;
    int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        // A socket cannot be opened at all; it still deserves more than "not found".
        if (stat(path, &status) != 0 || !refuse_odd_file(path, status.st_mode))
            printf("File Not Found : %s\n", path);
        return nullptr;
    }
    if (fstat(descriptor, &status) != 0) {
        printf("File Not Found : %s\n", path);
        close(descriptor);
        return nullptr;
    }
    if (refuse_odd_file(path, status.st_mode)) {
        close(descriptor);
        return nullptr;
    }
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    FILE* file = fdopen(descriptor, "rb");
    if (file == nullptr) {
        close(descriptor);
        printf("File Not Found : %s\n", path);
    }
    return file;
#endif
}

FILE* open_bmp24(const char* path, RgbImage* image)
{
    FILE* file = open_regular_file(path);
    if (file != nullptr && !read_header(file, path, image)) {
        fclose(file);
        return nullptr;
    }
    return file;
}

bool read_bmp24_pixels(FILE* file, const char* path, RgbImage* image)
{
    bool loaded = read_pixels(file, path, image);
    fclose(file);
    return loaded;
}

bool load_bmp24(const char* path, RgbImage* image)
{
    FILE* file = open_bmp24(path, image);
    return file != nullptr && read_bmp24_pixels(file, path, image);
}
