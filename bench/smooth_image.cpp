// Writes a GeoSPOT image for timing kaspot's outputs, with content a compressor meets in real images rather than
// random bytes that none can shrink. Kinds: "scene" (the default), three bands of smooth waves with noise of a
// few levels either way, as a sensed scene is; "terrain", one band of the same waves, as a relief is;
// "gradients", three bands of plain ramps with noise in the low two bits, which is hard on a matcher;
// "elevation", the terrain's waves as heights of about -100 to 3100 in signed 16-bit samples, big-endian, as an
// elevation model stores them; "elevation-unsigned", the same 500 higher in unsigned ones, for the outputs that
// hold no sign.
// Usage: kaspot_bench_image BASE COLUMNS ROWS [KIND]   (writes BASE.bil and BASE.hdr, bands stored by line)
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A fixed xorshift sequence: the same image on every run and machine.
struct Noise {
    std::uint32_t state = 2463534242u;
    std::uint32_t draw() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Roughly normal, from -6 to 6: the sum of three uniform draws.
    int next() {
        int sum = 0;
        for (int count = 0; count < 3; ++count) {
            sum += static_cast<int>(draw() % 5);
        }
        return sum - 6;
    }
};

// 128 + 70 sin(x + band) cos(y - 0.7 band) + 25 sin(3.1 x + 2.3 y), with x = column / 400 and y = row / 300;
// the sines of the column terms are worked out once, those of the row terms once a row.
class Scene {
public:
    explicit Scene(std::uint32_t columns) : columns_(columns) {
        for (std::uint32_t column = 0; column < columns; ++column) {
            double x = column / 400.0;
            for (int band = 0; band < 3; ++band) {
                columnWave_.push_back(std::sin(x + band));
            }
            ripple_.push_back(std::sin(3.1 * x));
            rippleCos_.push_back(std::cos(3.1 * x));
        }
    }

    void line(std::uint32_t row, int band, Noise& noise, std::vector<std::uint8_t>& out) const {
        forEachValue(row, band, [&](std::uint32_t column, double value) {
            long level = std::lround(value) + noise.next();
            out[column] = static_cast<std::uint8_t>(level < 0 ? 0 : level > 255 ? 255 : level);
        });
    }

    // The first band's waves 16 times as steep, about base - 1600 to base + 1600, each sample big-endian.
    void heightLine(std::uint32_t row, long base, Noise& noise, std::vector<std::uint8_t>& out) const {
        forEachValue(row, 0, [&](std::uint32_t column, double value) {
            auto code = static_cast<std::uint16_t>(std::lround(16 * (value - 128)) + base + noise.next());
            out[2 * column] = static_cast<std::uint8_t>(code >> 8);
            out[2 * column + 1] = static_cast<std::uint8_t>(code);
        });
    }

private:
    template <typename Visit>
    void forEachValue(std::uint32_t row, int band, Visit visit) const {
        double y = row / 300.0;
        double rowWave = 70 * std::cos(y - 0.7 * band);
        double sinY = 25 * std::sin(2.3 * y);
        double cosY = 25 * std::cos(2.3 * y);
        for (std::uint32_t column = 0; column < columns_; ++column) {
            visit(column,
                  128 + rowWave * columnWave_[3 * column + band] + ripple_[column] * cosY + rippleCos_[column] * sinY);
        }
    }

    std::uint32_t columns_;
    std::vector<double> columnWave_;
    std::vector<double> ripple_;
    std::vector<double> rippleCos_;
};

// Ramps across and down the image, a different slope in each band, with the low two bits random.
void gradientLine(std::uint32_t row, int band, Noise& noise, std::vector<std::uint8_t>& out) {
    for (std::size_t column = 0; column < out.size(); ++column) {
        std::uint32_t ramp = (static_cast<std::uint32_t>(column) * (band + 1) / 16 + row * (3 - band) / 8) & 0xFCu;
        out[column] = static_cast<std::uint8_t>(ramp | (noise.draw() & 3u));
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string kind = argc == 5 ? argv[4] : "scene";
    bool heights = kind == "elevation" || kind == "elevation-unsigned";
    if ((argc != 4 && argc != 5) || (kind != "scene" && kind != "terrain" && kind != "gradients" && !heights)) {
        std::fprintf(
            stderr,
            "usage: kaspot_bench_image BASE COLUMNS ROWS [scene|terrain|gradients|elevation|elevation-unsigned]\n");
        return 2;
    }
    int bands = kind == "terrain" || heights ? 1 : 3;
    std::string base = argv[1];
    auto columns = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    auto rows = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
    std::FILE* header = std::fopen((base + ".hdr").c_str(), "w");
    std::FILE* image = std::fopen((base + ".bil").c_str(), "wb");
    if (header == nullptr || image == nullptr || columns == 0 || rows == 0) {
        std::fprintf(stderr, "kaspot_bench_image: cannot write %s\n", base.c_str());
        return 1;
    }
    std::fprintf(header, "NCOLS %u\nNROWS %u\nNBANDS %d\nNBITS %d\nLAYOUT BIL\n%s", columns, rows, bands,
                 heights ? 16 : 8,
                 kind == "elevation" ? "BYTEORDER M\nPIXELTYPE SIGNEDINT\n"
                 : heights           ? "BYTEORDER M\n"
                                     : "");
    Scene scene(columns);
    Noise noise;
    std::vector<std::uint8_t> line(std::size_t{columns} * (heights ? 2 : 1));
    for (std::uint32_t row = 0; row < rows; ++row) {
        for (int band = 0; band < bands; ++band) {
            if (heights) {
                scene.heightLine(row, kind == "elevation" ? 1500 : 2000, noise, line);
            } else if (kind == "gradients") {
                gradientLine(row, band, noise, line);
            } else {
                scene.line(row, band, noise, line);
            }
            std::fwrite(line.data(), 1, line.size(), image);
        }
    }
    bool written = std::fclose(image) == 0 && std::fclose(header) == 0;
    return written ? 0 : 1;
}
