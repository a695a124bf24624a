// A world file as GDAL's world file reader reads it.
#include "kaspotrd_rules/world_file.h"

#include <array>
#include <cmath>
#include <vector>

#include "kaspotrd_rules/reader_lines.h"

namespace kaspotrd::rules {

namespace {

constexpr std::size_t worldFileLineCount = 100;
constexpr std::size_t worldFileLineBytes = 99;

// line without the blanks and tabs at either end.
std::string trimmed(const std::string& line) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::string();
    }
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

// The six numbers in the file's order as a geotransform, the centre of the upper left pixel moved to its corner
// in the order GDAL's reader moves it, so that the result is the same to the last bit.
GeoTransform transformOf(const std::array<double, 6>& world) {
    GeoTransform t = {world[4], world[0], world[2], world[5], world[1], world[3]};
    t[0] -= 0.5 * t[1];
    t[0] -= 0.5 * t[2];
    t[3] -= 0.5 * t[4];
    t[3] -= 0.5 * t[5];
    return t;
}

}  // namespace

WorldFile readWorldFile(const char* text, std::size_t length) {
    WorldFile result;
    std::array<double, 6> world{};
    std::size_t count = 0;
    for (const std::string& line : textFileLines(text, length, worldFileLineCount, worldFileLineBytes)) {
        const std::string word = trimmed(line);
        if (word.empty()) {
            continue;
        }
        const std::optional<double> value = plainDecimal(word);
        if (!value || !std::isfinite(*value)) {
            result.certain = false;
            result.why = "GDAL's world file reader may read the line " + word + " otherwise: it is no plain " +
                         "decimal number of a finite value";
            return result;
        }
        world[count] = *value;
        if (++count == world.size()) {
            break;
        }
    }
    const bool hasWidth = world[0] != 0.0 || world[2] != 0.0;
    const bool hasHeight = world[3] != 0.0 || world[1] != 0.0;
    if (count == world.size() && hasWidth && hasHeight) {
        result.geoTransform = transformOf(world);
    }
    return result;
}

}  // namespace kaspotrd::rules
