// tools/make_images.cpp - draws the program's four scene images and writes them as 256 x 256
// uncompressed 24-bit BMP files into the directory named on the command line; given a second
// directory, also draws the program's icon there as PNG files of several sizes.
// Integer arithmetic and a hash of our own only: the output is the same byte for byte everywhere.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

static const int size = 256;  // width and height; every pattern below has a period dividing it

struct Rgb {
    int r, g, b;
};

static unsigned char picture[size][size][3];  // [row from the top][column][R, G, B]

// A well-mixed 32-bit hash of a lattice point and a seed.
static uint32_t hash_point(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = seed * 0x9E3779B9u ^ x * 0x85EBCA6Bu ^ y * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// The same hash for pixel or cell coordinates, which are never negative here.
static uint32_t hash_at(int x, int y, uint32_t seed)
{
    return hash_point(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed);
}

// 0..255 at each lattice point of a grid with cells of cell pixels, wrapping at the image size.
static int lattice_value(int x, int y, int cell, uint32_t seed)
{
    int period = size / cell;
    return static_cast<int>(hash_at(x % period, y % period, seed) & 255u);
}

// Smoothly interpolated lattice values: 0..255, seamless across the image's edges.
static int value_noise(int x, int y, int cell, uint32_t seed)
{
    int cx = x / cell, cy = y / cell;
    int fx = (x % cell) * 256 / cell, fy = (y % cell) * 256 / cell;
    int sx = fx * fx * (768 - 2 * fx) / 65536;  // smoothstep, 0..256
    int sy = fy * fy * (768 - 2 * fy) / 65536;
    int v00 = lattice_value(cx, cy, cell, seed), v10 = lattice_value(cx + 1, cy, cell, seed);
    int v01 = lattice_value(cx, cy + 1, cell, seed), v11 = lattice_value(cx + 1, cy + 1, cell, seed);
    int top = v00 + (v10 - v00) * sx / 256;
    int bottom = v01 + (v11 - v01) * sx / 256;
    return top + (bottom - top) * sy / 256;
}

// Four octaves, coarse to fine: 0..255, mostly near 128.
static int fractal_noise(int x, int y, uint32_t seed)
{
    return (value_noise(x, y, 64, seed) * 8 + value_noise(x, y, 32, seed + 1) * 4 +
            value_noise(x, y, 16, seed + 2) * 2 + value_noise(x, y, 8, seed + 3)) /
           15;
}

// Per-pixel grain: -range..range.
static int speckle(int x, int y, uint32_t seed, int range)
{
    return static_cast<int>(hash_at(x, y, seed) % static_cast<uint32_t>(2 * range + 1)) - range;
}

// Keeps a channel value within 0..255.
static int clamp_byte(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Stores a colour at a pixel, each channel clamped.
static void put(int x, int y, Rgb c)
{
    picture[y][x][0] = static_cast<unsigned char>(clamp_byte(c.r));
    picture[y][x][1] = static_cast<unsigned char>(clamp_byte(c.g));
    picture[y][x][2] = static_cast<unsigned char>(clamp_byte(c.b));
}

// Lightens (or, negative, darkens) all three channels alike.
static Rgb shade(Rgb c, int delta)
{
    return {c.r + delta, c.g + delta, c.b + delta};
}

// Scales a colour by level / 256.
static Rgb scale(Rgb c, int level)
{
    return {c.r * level / 256, c.g * level / 256, c.b * level / 256};
}

// Light on the upper left edge of a block, shadow on the lower right, within bevel pixels of
// its border; lx, ly are the position inside a w x h block.
static int bevel_light(int lx, int ly, int w, int h, int bevel)
{
    int light = 0;
    if (lx < bevel || ly < bevel) light += 16;
    if (lx >= w - bevel || ly >= h - bevel) light -= 24;
    return light;
}

// wall: red-brown bricks in running bond, 64 x 32 with light mortar joints.
static void draw_wall()
{
    const Rgb mortar = {168, 160, 148};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int row = y / 32;
            int sx = (x + (row % 2) * 32) % size;
            int lx = sx % 64, ly = y % 32;
            int grain = fractal_noise(x, y, 11) - 128;
            if (lx < 3 || ly < 3) {
                put(x, y, shade(mortar, grain / 3 + speckle(x, y, 12, 10)));
                continue;
            }
            uint32_t brick = hash_at(sx / 64, row, 13);
            Rgb base = {132 + static_cast<int>(brick % 40), 62 + static_cast<int>(brick / 40 % 22),
                        44 + static_cast<int>(brick / 880 % 14)};
            int light = bevel_light(lx - 3, ly - 3, 61, 29, 3) + grain / 2 + speckle(x, y, 14, 9);
            put(x, y, shade(base, light));
        }
    }
}

// wand: grey paving flags on a 64-pixel grid, each cell one slab or two halves, dark joints.
static void draw_wand()
{
    const Rgb joint = {58, 56, 54};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int cx = x / 64, cy = y / 64;
            int lx = x % 64, ly = y % 64;
            uint32_t cell = hash_at(cx, cy, 21);
            int w = 64, h = 64, piece = 0;
            if (cell % 3 == 1) {  // split across: two 64 x 32 slabs
                h = 32;
                piece = ly / 32;
                ly %= 32;
            } else if (cell % 3 == 2) {  // split down: two 32 x 64 slabs
                w = 32;
                piece = lx / 32;
                lx %= 32;
            }
            int grain = fractal_noise(x, y, 22) - 128;
            if (lx < 2 || ly < 2) {
                put(x, y, shade(joint, grain / 6 + speckle(x, y, 23, 6)));
                continue;
            }
            uint32_t slab = hash_point(cell, static_cast<uint32_t>(piece), 24);
            int tone = static_cast<int>(slab % 36) - 18;
            Rgb base = {126 + tone, 123 + tone, 116 + tone + static_cast<int>(slab / 36 % 8)};
            int light = bevel_light(lx - 2, ly - 2, w - 2, h - 2, 2) + grain / 3 + speckle(x, y, 25, 14);
            put(x, y, shade(base, light));
        }
    }
}

// boden: terracotta and cream floor tiles in a checkerboard, 32 x 32 with thin grout.
static void draw_boden()
{
    const Rgb terracotta = {170, 88, 56};
    const Rgb cream = {214, 190, 150};
    const Rgb grout = {96, 88, 80};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int cx = x / 32, cy = y / 32;
            int lx = x % 32, ly = y % 32;
            int grain = fractal_noise(x, y, 31) - 128;
            if (lx < 2 || ly < 2) {
                put(x, y, shade(grout, grain / 6 + speckle(x, y, 32, 5)));
                continue;
            }
            int tone = static_cast<int>(hash_at(cx, cy, 33) % 20) - 10;
            Rgb base = (cx + cy) % 2 == 0 ? terracotta : cream;
            int light = bevel_light(lx - 2, ly - 2, 30, 30, 2) / 2 + tone + grain / 4 + speckle(x, y, 34, 6);
            put(x, y, shade(base, light));
        }
    }
}

// light3: a pool of warm light, white-gold at the centre, orange further out, dark at the edges.
static void draw_light3()
{
    const Rgb core = {255, 244, 214};
    const Rgb glow = {236, 150, 60};
    const int radius2 = 255 * 255;  // in half pixels: the pool reaches the middle of each edge
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int dx = 2 * x - 255, dy = 2 * y - 255;  // from the centre, in half pixels
            int d2 = dx * dx + dy * dy;
            int t = d2 >= radius2 ? 256 : d2 * 256 / radius2;  // 0 at the centre .. 256 at the rim
            int s = 256 - t;
            int level = s * s * (768 - 2 * s) / 65536;  // smoothstep: a broad pool, a soft rim
            int fade = s * s / 256;                     // the hot core stays small
            Rgb mixed = {glow.r + (core.r - glow.r) * fade / 256, glow.g + (core.g - glow.g) * fade / 256,
                         glow.b + (core.b - glow.b) * fade / 256};
            Rgb c = scale(mixed, level);
            put(x, y, {c.r + 4, c.g + 3, c.b + 2});  // a faint floor so the far edge is not pure black
        }
    }
}

// Little-endian fields of the BMP header.
static void put_u16(FILE* file, unsigned v)
{
    fputc(static_cast<int>(v & 255u), file);
    fputc(static_cast<int>(v >> 8 & 255u), file);
}

static void put_u32(FILE* file, uint32_t v)
{
    put_u16(file, v & 0xFFFFu);
    put_u16(file, v >> 16);
}

// Writes the picture as a bottom-up BMP: 14-byte file header, 40-byte info header, B, G, R rows.
static bool write_bmp(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) {
        fprintf(stderr, "make_images: cannot write %s\n", path.c_str());
        return false;
    }
    const uint32_t data_size = size * size * 3;  // rows of 768 bytes need no fill
    fputc('B', file);
    fputc('M', file);
    put_u32(file, 54 + data_size);
    put_u32(file, 0);   // reserved
    put_u32(file, 54);  // pixel data offset
    put_u32(file, 40);  // info header size
    put_u32(file, size);
    put_u32(file, size);
    put_u16(file, 1);   // planes
    put_u16(file, 24);  // bits per pixel
    put_u32(file, 0);   // no compression
    put_u32(file, data_size);
    put_u32(file, 2835);  // 72 dpi, both ways
    put_u32(file, 2835);
    put_u32(file, 0);  // colours used
    put_u32(file, 0);  // important colours
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x)
            for (int channel = 2; channel >= 0; --channel) fputc(picture[y][x][channel], file);
    bool written = !ferror(file);
    return fclose(file) == 0 && written;
}

// The icon: a lamp post glowing over a tiled street under a starry night sky, on a rounded
// square. Drawn in a 4096-unit square with 4 x 4 samples per pixel, so every size is smooth.
static const int icon_unit = 4096;

// Sums of the samples of one pixel: colour of the covered ones, 255 per covered sample.
struct Rgba {
    int r, g, b, a;
};

static bool inside_rounded_square(int u, int v)
{
    const int margin = 160, radius = 720;
    if (u < margin || v < margin || u >= icon_unit - margin || v >= icon_unit - margin) return false;
    int cu = u < margin + radius               ? margin + radius
             : u > icon_unit - margin - radius ? icon_unit - margin - radius
                                               : u;
    int cv = v < margin + radius               ? margin + radius
             : v > icon_unit - margin - radius ? icon_unit - margin - radius
                                               : v;
    int du = u - cu, dv = v - cv;
    return du * du + dv * dv <= radius * radius;
}

// Adds light of the given colour with strength level (0..256) to c.
static Rgb add_light(Rgb c, Rgb light, int level)
{
    return {c.r + light.r * level / 256, c.g + light.g * level / 256, c.b + light.b * level / 256};
}

// A soft falloff: 256 at distance 0, 0 at radius and beyond (squared distances).
static int falloff(int d2, int radius)
{
    int r2 = radius * radius;
    if (d2 >= r2) return 0;
    int s = 256 - static_cast<int>(static_cast<int64_t>(d2) * 256 / r2);
    return s * s / 256;
}

static Rgb icon_sample(int u, int v)
{
    const int horizon = 2600;
    const int pole_u = 2560, pole_half = 90, pole_top = 1250, pole_foot = 3420;
    const int globe_u = pole_u, globe_v = 1060, globe_radius = 300;
    const Rgb warm = {255, 196, 110};
    Rgb c;
    if (v < horizon) {
        // Sky: deep blue above, lighter towards the horizon, with a few stars.
        int t = v * 256 / horizon;
        c = {10 + 26 * t / 256, 14 + 34 * t / 256, 44 + 54 * t / 256};
        int cell_u = u / 256, cell_v = v / 256;
        uint32_t star = hash_at(cell_u, cell_v, 41);
        if (star % 3 == 0) {
            int su = cell_u * 256 + 40 + static_cast<int>(star / 3 % 176);
            int sv = cell_v * 256 + 40 + static_cast<int>(star / 528 % 176);
            int du = u - su, dv = v - sv;
            c = add_light(c, {230, 230, 255}, falloff(du * du + dv * dv, 46));
        }
        // Houses along the far side of the street: dark blocks with lit windows.
        int house = u / 640;
        uint32_t shape = hash_at(house, 0, 42);
        int roof = horizon - 420 - static_cast<int>(shape % 360);
        if (v >= roof) {
            c = {28, 24, 34};
            int wu = u % 640, wv = (v - roof) % 200;
            if (wu >= 140 && wu < 260 && wv >= 70 && wv < 160 &&
                hash_at(u / 320, (v - roof) / 200, 43) % 2 == 0)
                c = {200, 150, 70};
        }
    } else {
        // Street: terracotta and cream tiles in perspective, darker far away.
        int depth = v - horizon;  // 0 .. about 1500: distance falls as 1 / (depth + 40)
        int row = 6000 / (depth + 40), col = 1000 + (u - 2048) * 3 / (depth + 40);
        Rgb tile = (row + col) % 2 == 0 ? Rgb{170, 88, 56} : Rgb{214, 190, 150};
        c = scale(tile, 60 + 120 * depth / (icon_unit - horizon));
    }
    // The lamp's light: a pool on the ground and a halo around the globe.
    int pu = u - pole_u, pv = (v - pole_foot) * 3;
    if (v >= horizon) c = add_light(c, warm, falloff(pu * pu + pv * pv, 1500) * 3 / 4);
    int gu = u - globe_u, gv = v - globe_v;
    int g2 = gu * gu + gv * gv;
    c = add_light(c, warm, falloff(g2, 1100) / 2);
    // Pole and arm in dark iron, the globe itself white-gold.
    if (u >= pole_u - pole_half && u < pole_u + pole_half && v >= pole_top && v < pole_foot) c = {46, 44, 48};
    if (v >= pole_foot - 120 && v < pole_foot && u >= pole_u - 200 && u < pole_u + 200) c = {40, 38, 42};
    if (g2 <= globe_radius * globe_radius) c = {255, 236, 190};
    return c;
}

static std::vector<unsigned char> draw_icon(int pixels)
{
    std::vector<unsigned char> rgba(static_cast<size_t>(pixels) * pixels * 4);
    for (int y = 0; y < pixels; ++y) {
        for (int x = 0; x < pixels; ++x) {
            Rgba sum = {0, 0, 0, 0};
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    int u = (x * 4 + sx) * icon_unit / (pixels * 4) + icon_unit / (pixels * 8);
                    int v = (y * 4 + sy) * icon_unit / (pixels * 4) + icon_unit / (pixels * 8);
                    if (!inside_rounded_square(u, v)) continue;
                    Rgb c = icon_sample(u, v);
                    sum = {sum.r + clamp_byte(c.r), sum.g + clamp_byte(c.g), sum.b + clamp_byte(c.b),
                           sum.a + 255};
                }
            }
            unsigned char* p = &rgba[(static_cast<size_t>(y) * pixels + x) * 4];
            int covered = sum.a / 255;
            // Straight (not premultiplied) colour, as PNG stores it.
            p[0] = static_cast<unsigned char>(covered ? sum.r / covered : 0);
            p[1] = static_cast<unsigned char>(covered ? sum.g / covered : 0);
            p[2] = static_cast<unsigned char>(covered ? sum.b / covered : 0);
            p[3] = static_cast<unsigned char>(sum.a / 16);
        }
    }
    return rgba;
}

// CRC-32 as PNG chunks use it (polynomial 0xEDB88320, reflected).
static uint32_t crc32(const std::vector<unsigned char>& bytes, size_t from)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = from; i < bytes.size(); ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = crc & 1u ? crc >> 1 ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

static void append_u32_be(std::vector<unsigned char>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift & 255u));
}

static void append_chunk(std::vector<unsigned char>& out, const char* type,
                         const std::vector<unsigned char>& data)
{
    append_u32_be(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    append_u32_be(out, crc32(out, start));
}

// A zlib stream of stored (uncompressed) deflate blocks: simple, and the same bytes everywhere.
static std::vector<unsigned char> zlib_stored(const std::vector<unsigned char>& raw)
{
    std::vector<unsigned char> out = {0x78, 0x01};
    size_t pos = 0;
    do {
        size_t len = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
        bool last = pos + len == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<unsigned char>(len & 255u));
        out.push_back(static_cast<unsigned char>(len >> 8));
        out.push_back(static_cast<unsigned char>(~len & 255u));
        out.push_back(static_cast<unsigned char>(~len >> 8 & 255u));
        out.insert(out.end(), raw.begin() + static_cast<long>(pos),
                   raw.begin() + static_cast<long>(pos + len));
        pos += len;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;  // Adler-32
    for (unsigned char byte : raw) {
        a = (a + byte) % 65521u;
        b = (b + a) % 65521u;
    }
    append_u32_be(out, b << 16 | a);
    return out;
}

// Writes pixels x pixels RGBA as an 8-bit-per-channel PNG, every row with filter type 0.
static bool write_png(const std::string& path, int pixels, const std::vector<unsigned char>& rgba)
{
    std::vector<unsigned char> header;
    append_u32_be(header, static_cast<uint32_t>(pixels));
    append_u32_be(header, static_cast<uint32_t>(pixels));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // depth 8, RGBA, deflate, adaptive, no interlace
    std::vector<unsigned char> raw;
    size_t stride = static_cast<size_t>(pixels) * 4;
    for (int y = 0; y < pixels; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgba.begin() + static_cast<long>(y * stride),
                   rgba.begin() + static_cast<long>((y + 1) * stride));
    }
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    append_chunk(png, "IHDR", header);
    append_chunk(png, "IDAT", zlib_stored(raw));
    append_chunk(png, "IEND", {});
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) {
        fprintf(stderr, "make_images: cannot write %s\n", path.c_str());
        return false;
    }
    bool written = fwrite(png.data(), 1, png.size(), file) == png.size();
    return fclose(file) == 0 && written;
}

// The icon sizes installed under share/icons/hicolor/<size>x<size>/apps/.
static const int icon_sizes[] = {48, 64, 128};

// make_images <dir> [<icon dir>]: writes wall.bmp, boden.bmp, wand.bmp and light3.bmp into dir
// and, when given, nightwalk-<size>.png for each icon size into icon dir.
int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: make_images <image directory> [<icon directory>]\n");
        return 2;
    }
    if (argc == 3) {
        for (int pixels : icon_sizes)
            if (!write_png(std::string(argv[2]) + "/nightwalk-" + std::to_string(pixels) + ".png", pixels,
                           draw_icon(pixels)))
                return 1;
    }
    const std::string dir = argv[1];
    draw_wall();
    if (!write_bmp(dir + "/wall.bmp")) return 1;
    draw_boden();
    if (!write_bmp(dir + "/boden.bmp")) return 1;
    draw_wand();
    if (!write_bmp(dir + "/wand.bmp")) return 1;
    draw_light3();
    return write_bmp(dir + "/light3.bmp") ? 0 : 1;
}
