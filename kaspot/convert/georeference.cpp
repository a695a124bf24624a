// What kaspot's outputs keep of an image's place on Earth and its no-data value.
#include "convert/georeference.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "encode/crs_keys.h"
#include "host/header_check.h"
#include "host/host_system.h"
#include "kaspotrd_rules/georeferencing.h"
#include "kaspotrd_rules/reader_lines.h"
#include "kaspotrd_rules/side_files.h"
#include "kaspotrd_rules/side_paths.h"
#include "kaspotrd_rules/spatial_keys.h"
#include "kaspotrd_rules/world_file.h"

namespace kaspot {

namespace rules = kaspotrd::rules;

namespace {

// The text of the side file of image with extension, without its closing zero; none when it is not there or
// cannot be read within the side-file bound.
std::optional<std::string> sideText(const std::string& image, const char* extension) {
    std::optional<std::string> path = rules::existingSidePath(image, extension);
    std::string error;
    std::optional<std::vector<char>> text = path ? kaspotrd::host::readHeaderText(*path, error) : std::nullopt;
    if (!text || text->empty()) {
        return std::nullopt;
    }
    return std::string(text->data(), text->size() - 1);
}

// text, of lines, as a spatial reference: WKT where PROJ reads it, else ESRI's projection lines where they name
// an EPSG code (PROJ reads none of them).
std::optional<CrsReading> crsOf(const std::string& text, const std::vector<std::string>& lines) {
    if (std::optional<CrsReading> crs = readCrs(text)) {
        return crs;
    }
    const std::optional<std::uint16_t> code = rules::projectionLinesGeographicCode(lines);
    return code ? readEpsgCrs(*code) : std::nullopt;
}

// The spatial reference of text read where this build can, and the geotransform put in degrees where it is in
// seconds of arc, as GDAL's own reader does: a transform that cannot be told apart is left out.
void applySpatialReference(const std::string& text, ImageGeoreference& georeference) {
    const std::vector<std::string> lines = rules::textFileLines(text.data(), text.size());
    georeference.crs = crsOf(text, lines);
    const std::optional<CrsReading>& crs = georeference.crs;
    if (crs) {
        georeference.tags.keys = crs->keys;
    }
    if (!georeference.tags.transform || !rules::unitsInSecondsOfArc(lines)) {
        return;
    }
    // A build without PROJ still tells ESRI's geographic projection lines.
    const bool geographic = crs ? crs->geographic : rules::projectionLinesGeographicCode(lines).has_value();
    if (!crs && !geographic) {
        georeference.tags.transform.reset();
    } else if (geographic) {
        for (double& term : *georeference.tags.transform) {
            term /= rules::secondsOfArcPerDegree;
        }
    }
}

// Whether the header places the image: a corner or centre key. XDIM and YDIM alone are the module's resolution
// (tags 282, 283), a pixel size without a place, and give the outputs no georeferencing.
bool placesTheImage(const std::vector<rules::ReaderLine>& lines) {
    return rules::readerValue(lines, {"ULXMAP", "ULYMAP", "XLLCORNER", "XLLCENTER", "YLLCORNER", "YLLCENTER"}) !=
           nullptr;
}

// The place of the first world file beside image that GDAL's reader takes, by the names it tries in their order.
// A world file it might read otherwise, or one that cannot be read, ends the search with no place: a later name
// would give another place than GDAL's.
void readWorldFile(const std::string& image, ImageGeoreference& georeference) {
    for (const char* extension : rules::worldFileExtensions) {
        std::optional<std::string> path = rules::existingSidePath(image, extension);
        if (!path || !kaspotrd::host::system::fileExists(*path)) {
            continue;
        }
        std::string error;
        std::optional<std::vector<char>> text = kaspotrd::host::readHeaderText(*path, error);
        if (!text) {
            georeference.placeLeftOut = "the world file " + *path + " cannot be read or is longer than " +
                                        std::to_string(rules::maxSideFileBytes) + " bytes";
            return;
        }
        const rules::WorldFile world = rules::readWorldFile(text->data(), text->size() - 1);
        if (!world.certain) {
            georeference.placeLeftOut = *path + ": " + world.why;
            return;
        }
        if (world.geoTransform) {
            georeference.tags.transform = world.geoTransform;
            georeference.worldFile = *path;
            return;
        }
    }
}

// GDAL's world file: the pixel's width and rotations, then the centre of the upper left pixel.
std::string worldFileText(const GeoTransform& t) {
    const double values[] = {t[1], t[4], t[2], t[5], t[0] + 0.5 * t[1] + 0.5 * t[2], t[3] + 0.5 * t[4] + 0.5 * t[5]};
    std::string text;
    for (double value : values) {
        char line[40];
        std::snprintf(line, sizeof line, "%.17g\n", value);
        text += line;
    }
    return text;
}

const char* worldFileExtension(OutputFormat format) {
    switch (format) {
        case OutputFormat::png:
            return ".pgw";
        case OutputFormat::tiff:
            return writesGeoKeys() ? nullptr : ".tfw";
        case OutputFormat::ppm:
        case OutputFormat::pgm:
            break;
    }
    return ".wld";
}

void addSideOutput(std::vector<SideOutput>& outputs, const std::string& output, const char* extension,
                   std::string text) {
    if (std::optional<std::string> path = rules::sidePath(output, extension)) {
        outputs.push_back({*path, std::move(text)});
    }
}

// The transform of an output of width by height pixels made of window.
void frameTransform(GeoTransform& t, const PixelWindow& window, std::uint32_t width, std::uint32_t height) {
    t[0] += window.x * t[1] + window.y * t[2];
    t[3] += window.x * t[4] + window.y * t[5];
    const double columnScale = double(window.width) / width;
    const double rowScale = double(window.height) / height;
    t[1] *= columnScale;
    t[4] *= columnScale;
    t[2] *= rowScale;
    t[5] *= rowScale;
}

}  // namespace

ImageGeoreference readGeoreference(const kaspotrd::host::OpenedImage& image) {
    return readGeoreference(image.path(), image.headerText(), image.tags().height.value_or(0),
                            image.sampleEncoding().noData);
}

ImageGeoreference readGeoreference(const std::string& imagePath, const std::string& header, std::uint32_t rows,
                                   std::optional<double> noData) {
    ImageGeoreference georeference;
    if (header.empty() || rows > static_cast<std::uint32_t>(INT32_MAX)) {
        return georeference;
    }
    const std::vector<rules::ReaderLine> lines = rules::readerLines(header.data(), header.size());
    const rules::HeaderGeoreferencing keys = rules::readGeoreferencing(lines, static_cast<std::int32_t>(rows));
    if (keys.certain && placesTheImage(lines)) {
        georeference.tags.transform = keys.geoTransform;
    } else if (keys.certain && !keys.geoTransform) {
        readWorldFile(imagePath, georeference);
    }
    georeference.tags.noData = noData;
    georeference.spatialReference = rules::spatialReferenceText(sideText(imagePath, ".prj"), header, lines);
    if (georeference.spatialReference) {
        applySpatialReference(*georeference.spatialReference, georeference);
    }
    return georeference;
}

void frameGeoreference(ImageGeoreference& georeference, const PixelWindow& window, std::uint32_t width,
                       std::uint32_t height) {
    if (georeference.tags.transform.has_value()) {
        frameTransform(georeference.tags.transform.value(), window, width, height);
    }
}

std::vector<SideOutput> sideOutputsFor(const std::string& output, OutputFormat format,
                                       const ImageGeoreference& georeference, std::string& warning) {
    std::vector<SideOutput> outputs;
    const GeoTags& tags = georeference.tags;
    const char* worldExtension = worldFileExtension(format);
    if (tags.transform && worldExtension != nullptr) {
        addSideOutput(outputs, output, worldExtension, worldFileText(*tags.transform));
    }
    const bool keysSayIt = format == OutputFormat::tiff && !tags.keys.empty();
    if (georeference.spatialReference && !keysSayIt) {
        addSideOutput(outputs, output, ".prj", *georeference.spatialReference);
        if (format == OutputFormat::tiff && writesGeoKeys()) {
            warning = "kaspot: warning: GeoTIFF's keys do not name the spatial reference of " + output +
                      ", written beside it as its .prj";
        }
    }
    return outputs;
}

}  // namespace kaspot
