// render/bmp_reader.h - the uncompressed 24-bit BMP reader.
#pragma once

#include <cstdint>
#include <cstdio>

// An image as read: rows in file order, R, G, B per pixel, no row padding.
struct RgbImage {
    uint32_t width;         // pixels per row, as stored in the file
    uint32_t height;        // rows, as stored in the file
    unsigned char* pixels;  // heap block of width * height * 3 bytes; the caller frees it
};

// Four single-byte reads, little-endian, in wrapping 32-bit arithmetic; EOF enters as -1.
uint32_t read_u32le(FILE* stream);
// Two single-byte reads, little-endian; the caller takes the low 16 bits.
int read_u16le(FILE* stream);
// Fills image from path; reports every step and failure on standard output.
bool load_bmp24(const char* path, RgbImage* image);
// load_bmp24 in two halves. The first opens path and reads the header into width and height
// (pixels stays unset), checking planes, bits and the size limit; it gives the file, at the pixel
// data, or null once a line is printed. The second allocates pixels, reads it and closes the file.
FILE* open_bmp24(const char* path, RgbImage* image);
bool read_bmp24_pixels(FILE* file, const char* path, RgbImage* image);
