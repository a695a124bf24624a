// Writes the two sample images into a directory: relief (one band, shaded relief with a .clr colour table) and
// scene (three bands stored blue, green, red, a colour landscape). Usage: kaspot_make_samples DIRECTORY
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ios>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The sizes stand again as text in reliefHeader and sceneHeader, so a change here must be made
// there too.
constexpr int reliefWidth = 320;
constexpr int reliefHeight = 240;
constexpr int sceneWidth = 256;
constexpr int sceneHeight = 192;
// Relief indices: 16 elevation tints times 16 shades.
constexpr int tints = 16;
// tints times shades must stay 256: a pixel is one byte, and the colour table has 256 lines.
constexpr int shades = 16;

// Unsigned arithmetic wraps the same way everywhere, so a lattice point and seed give the same
// value on each run. Negative coordinates wrap too. The result lies in [0, 1], both ends included.
double hash(int x, int y, int seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<double>(h ^ (h >> 16)) / 4294967295.0;
}

// The slope is zero at 0 and at 1, so neighbouring noise cells meet without a crease. 0.25 becomes
// 0.15625, while 0.5 stays 0.5.
double smooth(double t) { return t * t * (3 - 2 * t); }

// Value noise in [0, 1], smooth between integer lattice points.
double noise(double x, double y, int seed) {
    // floor, not a plain cast, which would round towards zero: -0.3 belongs to lattice point -1
    // with fraction 0.7.
    int x0 = static_cast<int>(std::floor(x));
    int y0 = static_cast<int>(std::floor(y));
    double fx = smooth(x - x0);
    double fy = smooth(y - y0);
    double top = hash(x0, y0, seed) * (1 - fx) + hash(x0 + 1, y0, seed) * fx;
    double bottom = hash(x0, y0 + 1, seed) * (1 - fx) + hash(x0 + 1, y0 + 1, seed) * fx;
    return top * (1 - fy) + bottom * fy;
}

// Each octave has twice the detail and half the weight of the one before, and its own seed so that
// the layers do not line up. The weights add up to less than 1: five octaves reach at most
// 0.96875.
double fractal(double x, double y, int seed, int octaves) {
    double sum = 0;
    double amplitude = 0.5;
    for (int octave = 0; octave < octaves; ++octave) {
        sum += amplitude * noise(x, y, seed + octave);
        x *= 2;
        y *= 2;
        amplitude *= 0.5;
    }
    return sum;
}

// Clamped to [0, 255] first, where adding a half and truncating rounds to the nearest byte.
// NOLINTNEXTLINE(bugprone-incorrect-roundings)
std::uint8_t clampByte(double value) { return static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0) + 0.5); }

// Terrain height in [0, 1]: two massifs, a valley and fractal roughness.
double terrain(double x, double y) {
    // A bell of height 1 at (cx, cy) that has dropped to about 0.37 at distance r.
    auto hill = [](double x, double y, double cx, double cy, double r) {
        double d2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (r * r);
        return std::exp(-d2);
    };
    double h =
        0.55 * hill(x, y, 0.3, 0.35, 0.22) + 0.45 * hill(x, y, 0.72, 0.6, 0.18) + 0.25 * hill(x, y, 0.55, 0.2, 0.12);
    h += 0.35 * fractal(x * 6, y * 6, 11, 5);
    // The valley floor winds along y = 0.8 - 0.15 sin(7x) and is cut at most 0.2 deep.
    h -= 0.2 * std::exp(-std::pow((y - 0.8 + 0.15 * std::sin(x * 7)) / 0.08, 2));
    // Stretches heights from 0.15 to 0.9 over the whole range; what lies outside is cut to 0 or 1.
    return std::clamp((h - 0.15) / 0.75, 0.0, 1.0);
}

Bytes reliefPixels() {
    std::vector<double> heights(static_cast<std::size_t>(reliefWidth) * reliefHeight);
    for (int y = 0; y < reliefHeight; ++y) {
        for (int x = 0; x < reliefWidth; ++x) {
            // y is divided by the width as well, so that hills stay round. The last row is
            // therefore at 239 / 320, about 0.75, not near 1.
            heights[y * reliefWidth + x] = terrain(x / double(reliefWidth), y / double(reliefWidth));
        }
    }
    // Neighbours beyond the border are taken from the border itself, so edge pixels get a slope
    // from one side only.
    auto at = [&](int x, int y) {
        return heights[std::clamp(y, 0, reliefHeight - 1) * reliefWidth + std::clamp(x, 0, reliefWidth - 1)];
    };
    Bytes pixels(heights.size());
    for (int y = 0; y < reliefHeight; ++y) {
        for (int x = 0; x < reliefWidth; ++x) {
            // Light from the north-west, as on a printed map.
            double dx = (at(x + 1, y) - at(x - 1, y)) * 120;
            double dy = (at(x, y + 1) - at(x, y - 1)) * 120;
            // The surface normal (-dx, -dy, 1) against the light, divided by the normal's length.
            // The light vector is longer than 1, so lit can exceed 1. Flat ground has lit 1, which
            // gives 0.85 * 16 = 13.6 and so shade 13.
            double lit = (-dx * -0.7071 + -dy * -0.7071 + 1) / std::sqrt(dx * dx + dy * dy + 1);
            int shade = std::clamp(static_cast<int>((lit * 0.5 + 0.35) * shades), 0, shades - 1);
            // A height of exactly 1 would give tint 16; the clamp keeps it at 15.
            int tint = std::clamp(static_cast<int>(at(x, y) * tints), 0, tints - 1);
            // reliefColourTable takes the index apart the same way: tint 5 with shade 13 is 93,
            // and 93 / 16 and 93 % 16 give them back.
            pixels[y * reliefWidth + x] = static_cast<std::uint8_t>(tint * shades + shade);
        }
    }
    return pixels;
}

// Hypsometric tints from lowland green through brown to snow.
void tintColour(int tint, double rgb[3]) {
    static const double stops[][3] = {{60, 120, 70},  {110, 160, 80}, {190, 180, 110},
                                      {160, 120, 80}, {130, 100, 90}, {240, 240, 245}};
    // Six stops make five intervals. Tint 3 falls exactly on the second stop. Tint 15 gives t = 5,
    // where the cap on i keeps i + 1 inside the table and f = 1 picks the last stop.
    double t = tint / double(tints - 1) * 5;
    int i = std::min(static_cast<int>(t), 4);
    double f = t - i;
    for (int c = 0; c < 3; ++c) {
        rgb[c] = stops[i][c] * (1 - f) + stops[i + 1][c] * f;
    }
}

std::string reliefColourTable() {
    std::string text = "! relief: 16 elevation tints x 16 shades\n! index red green blue\n";
    for (int index = 0; index < 256; ++index) {
        double rgb[3];
        tintColour(index / shades, rgb);
        // Brightness runs from 0.35 to 1.2. Above 1 a light tint can pass 255, as 240 * 1.2 = 288
        // does, and clampByte cuts it.
        double light = 0.35 + 0.85 * (index % shades) / double(shades - 1);
        text += std::to_string(index);
        for (double channel : rgb) {
            text += " " + std::to_string(clampByte(channel * light));
        }
        text += "\n";
    }
    return text;
}

// Channels run from 0 to 255. A negative r is landAbove's mark for no land and must not reach a
// pixel.
struct Colour {
    double r, g, b;
};

// t is clamped here, so callers pass raw products that may be below 0 or above 1.
Colour mix(Colour a, Colour b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A landscape at sunset: sky, sun, far mountains, a lake that mirrors them, a meadow and a red-roofed house.
Colour scenePixel(int px, int py) {
    double x = px / double(sceneWidth);
    double y = py / double(sceneHeight);
    const double horizon = 0.55;
    Colour sky = mix({70, 110, 190}, {250, 190, 130}, y / horizon);
    double sunDistance = std::hypot(x - 0.7, (y - 0.38) * 1.3);
    // The glow fades with distance; at the rim of the disc painted next, 0.05 away, its weight is
    // still about 0.77.
    sky = mix(sky, {255, 240, 190}, std::exp(-sunDistance * 9) * 1.2);
    if (sunDistance < 0.05) {
        sky = {255, 250, 220};
    }
    double cloud = fractal(x * 5, y * 12, 3, 4);
    // The comparison counts as 1 or 0, so clouds appear only in the upper sky. Noise below 0.55
    // gives a negative weight, which mix turns into no cloud.
    sky = mix(sky, {245, 235, 235}, (cloud - 0.55) * 3 * (y < 0.35));
    // The second noise coordinate is fixed, so the ridge height depends on x alone and forms one
    // outline.
    double ridge = horizon - 0.12 - 0.1 * fractal(x * 4, 0.5, 7, 5);
    double nearRidge = horizon - 0.03 - 0.05 * fractal(x * 3 + 10, 0.2, 9, 4);
    // y grows downwards, so being past a ridge means being below its crest. The near ridge is
    // tested first because it hides the far one.
    auto landAbove = [&](double yy) {
        if (yy > nearRidge) {
            return mix({60, 80, 110}, {40, 60, 70}, (yy - nearRidge) * 20);
        }
        if (yy > ridge) {
            return mix({120, 110, 150}, {90, 90, 130}, (yy - ridge) * 10);
        }
        return Colour{-1, 0, 0};
    };
    if (y < horizon) {
        Colour land = landAbove(y);
        return land.r >= 0 ? land : sky;
    }
    double lakeEdge = horizon + 0.18 + 0.05 * std::sin(x * 9);
    // The left shore slants outwards towards the viewer: at the horizon the water starts at x =
    // 0.3, at y = 0.65 already at 0.18.
    if (y < lakeEdge && x > 0.3 - (y - horizon) * 1.2) {
        // Mirrored about the horizon: y = 0.6 shows what stands at 0.5.
        double mirrored = 2 * horizon - y;
        // At most 0.004 of the height, under one pixel row, so it only frays the mirrored
        // outlines.
        double ripple = 0.004 * std::sin(py * 1.7 + 9 * fractal(x * 20, y * 40, 5, 2));
        Colour land = landAbove(mirrored + ripple);
        Colour reflected = land.r >= 0 ? land : mix({70, 110, 190}, {250, 190, 130}, mirrored / horizon);
        return mix(reflected, {30, 60, 90}, 0.35);
    }
    Colour grass = mix({90, 150, 60}, {50, 110, 40}, (y - horizon) * 2);
    grass = mix(grass, {140, 170, 70}, fractal(x * 30, y * 30, 13, 3) - 0.3);
    // A house on the meadow: walls, then a roof that narrows upwards.
    if (x > 0.04 && x < 0.14 && y > 0.72 && y < 0.84) {
        return (x > 0.08 && x < 0.1 && y > 0.77) ? Colour{80, 50, 30} : Colour{235, 225, 200};
    }
    // At y = 0.72 the roof reaches 0.072 to each side of x = 0.09, past the walls as eaves. That
    // row belongs to the roof, since the wall test leaves it out.
    if (y > 0.64 && y <= 0.72 && std::fabs(x - 0.09) < (y - 0.64) * 0.9) {
        return {170, 40, 30};
    }
    return grass;
}

Bytes sceneBandsStoredBlueGreenRed() {
    Bytes bytes(std::size_t{sceneWidth} * sceneHeight * 3);
    for (int y = 0; y < sceneHeight; ++y) {
        // Interleaved by line: each image row is 256 blue bytes, then 256 green, then 256 red. The
        // order must agree with BAND_RGB in sceneHeader.
        std::uint8_t* row = &bytes[std::size_t(y) * sceneWidth * 3];
        for (int x = 0; x < sceneWidth; ++x) {
            Colour c = scenePixel(x, y);
            row[x] = clampByte(c.b);
            row[sceneWidth + x] = clampByte(c.g);
            row[2 * sceneWidth + x] = clampByte(c.r);
        }
    }
    return bytes;
}

// If the file does not open, the stream is already failed and write does nothing, so the one test
// at the end covers both steps.
bool write(const std::string& path, const void* data, std::size_t size) {
    std::ofstream file(path, std::ios::binary);
    file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(file);
}

bool write(const std::string& path, const std::string& text) { return write(path, text.data(), text.size()); }

bool write(const std::string& path, const Bytes& bytes) { return write(path, bytes.data(), bytes.size()); }

const char* const reliefHeader =
    "BYTEORDER      I\n"
    "LAYOUT         BIL\n"
    "NROWS          240\n"
    "NCOLS          320\n"
    "NBANDS         1\n"
    "NBITS          8\n"
    "BANDROWBYTES   320\n"
    "TOTALROWBYTES  320\n"
    "BANDGAPBYTES   0\n"
    "ULXMAP         512015\n"
    "ULYMAP         5207985\n"
    "XDIM           30\n"
    "YDIM           30\n"
    "MAPUNITS       METERS\n";

// TOTALROWBYTES is three bands of 256 bytes, the row length sceneBandsStoredBlueGreenRed uses.
const char* const sceneHeader =
    "BYTEORDER      I\n"
    "LAYOUT         BIL\n"
    "NROWS          192\n"
    "NCOLS          256\n"
    "NBANDS         3\n"
    "NBITS          8\n"
    "BANDROWBYTES   256\n"
    "TOTALROWBYTES  768\n"
    "BAND_RGB       321\n"
    "XDIM           0.01\n"
    "YDIM           0.01\n"
    "MAPUNITS       INCHES\n";

}  // namespace

// Answers 0 when all files are written, 1 when a write fails and 2 for a wrong call.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kaspot_make_samples DIRECTORY\n");
        return 2;
    }
    std::string directory = argv[1];
    // The chain stops at the first failure; files written before it stay in the directory.
    bool written = write(directory + "/relief.hdr", reliefHeader) &&
                   write(directory + "/relief.clr", reliefColourTable()) &&
                   write(directory + "/relief.bil", reliefPixels()) && write(directory + "/scene.hdr", sceneHeader) &&
                   write(directory + "/scene.bil", sceneBandsStoredBlueGreenRed());
    if (!written) {
        std::fprintf(stderr, "kaspot_make_samples: cannot write into %s\n", directory.c_str());
        return 1;
    }
    return 0;
}
