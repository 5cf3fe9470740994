// render/scene_textures.cpp - reads the four scene images and makes them textures of the current
// context. Assumes GL_TEXTURE0_ARB active (as in a new context); leaves tex_light3 bound there.
#include "render/scene_textures.h"

#include "render/bmp_reader.h"

#include <cstdio>
#include <cstdlib>

GLuint tex_wall = 0;
GLuint tex_boden = 0;
GLuint tex_wand = 0;
GLuint tex_light3 = 0;

// The records of the call in progress; kept here rather than in locals so that an exit from
// inside the loading still finds them reachable.
static RgbImage* wall_image = nullptr;
static RgbImage* boden_image = nullptr;
static RgbImage* wand_image = nullptr;
static RgbImage* light3_image = nullptr;

// Allocates the four records in order; ends the process with status 0 if one cannot be had.
static void allocate_images()
{
    wall_image = static_cast<RgbImage*>(malloc(sizeof(RgbImage)));
    if (wall_image != nullptr) boden_image = static_cast<RgbImage*>(malloc(sizeof(RgbImage)));
    if (boden_image != nullptr) wand_image = static_cast<RgbImage*>(malloc(sizeof(RgbImage)));
    if (wand_image != nullptr) light3_image = static_cast<RgbImage*>(malloc(sizeof(RgbImage)));
    if (light3_image == nullptr) {
        printf("Error allocating space for image");
        std::exit(0);
    }
}

// Whether the current context can hold the image as a texture. Mesa overruns its own buffers
// when handed a side far above its limit, so nothing GL would not take is ever uploaded: the
// limit is asked first, then a proxy upload says whether the real one would be accepted.
static bool fits_as_texture(const char* path, const RgbImage* image)
{
    unsigned long width = image->width;
    unsigned long height = image->height;
    GLint largest_side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest_side);
    if (largest_side > 0 && (width > static_cast<unsigned long>(largest_side) ||
                             height > static_cast<unsigned long>(largest_side))) {
        printf("Image in %s is too large for a texture: %lu x %lu pixels, sides up to %d\n", path, width,
               height, static_cast<int>(largest_side));
        return false;
    }
    glTexImage2D(GL_PROXY_TEXTURE_2D, 0, 3, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                 GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    GLint proxy_width = 0;
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &proxy_width);
    if (proxy_width == 0) {
        printf("Image in %s cannot be a texture here: %lu x %lu pixels\n", path, width, height);
        return false;
    }
    return true;
}

// Loads one image or ends the process with status 1; the reader, or the texture check, has
// printed the reason. The check needs only the header: an image GL cannot take is refused
// before its block (up to 4 GB) is allocated and read for nothing.
static void load_or_exit(const char* path, RgbImage* image)
{
    FILE* file = open_bmp24(path, image);
    if (file == nullptr) std::exit(1);
    if (!fits_as_texture(path, image)) {
        fclose(file);
        std::exit(1);
    }
    if (!read_bmp24_pixels(file, path, image)) std::exit(1);
}

// Binds name on the active unit and gives it filters, wrapping and the image.
static void upload_texture(GLuint name, const RgbImage* image)
{
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Rows are packed at width * 3 bytes; with the default alignment of 4 GL would read past the
    // block unless width is a multiple of 4, so such images go up byte-aligned.
    bool packed_rows = image->width % 4 != 0;
    if (packed_rows) glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, static_cast<GLsizei>(image->width), static_cast<GLsizei>(image->height),
                 0, GL_RGB, GL_UNSIGNED_BYTE, image->pixels);
    if (packed_rows) glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Frees a block and then its record.
static void free_image(RgbImage** image)
{
    free((*image)->pixels);
    free(*image);
    *image = nullptr;
}

void load_scene_textures()
{
    allocate_images();
    load_or_exit("data/wall.bmp", wall_image);
    load_or_exit("data/boden.bmp", boden_image);
    load_or_exit("data/wand.bmp", wand_image);
    load_or_exit("data/light3.bmp", light3_image);

    GLuint names[2];
    glGenTextures(2, names);
    tex_wall = names[0];
    tex_boden = names[1];
    upload_texture(tex_wall, wall_image);
    upload_texture(tex_boden, boden_image);

    glGenTextures(2, names);
    tex_wand = names[0];
    tex_light3 = names[1];
    upload_texture(tex_wand, wand_image);
    upload_texture(tex_light3, light3_image);

    free_image(&wall_image);
    free_image(&boden_image);
    free_image(&wand_image);
    free_image(&light3_image);
}
