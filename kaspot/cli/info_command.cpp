// kaspot info: what an image's header and the module say of it, for the holder of the image, as text or as one
// JSON object a line; the module's own answers in the text with --module-details, in JSON always.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "batch/image_list.h"
#include "cli/commands.h"
#include "cli/host_edge.h"
#include "cli/image_facts.h"
#include "cli/info_options.h"
#include "host/host_system.h"
#include "host/module_identity.h"
#include "host/palette.h"
#include "host/printable_text.h"
#include "kaspotrd_rules/row_plan.h"
#include "report/json_writer.h"
#include "system/exit_error.h"
#include "system/os.h"

namespace kaspot {

namespace {

// Runs the info command: the module's own answers are gathered once, then each image's facts are
// added to a copy of that report, which is printed as text or JSON. The single-image and
// several-image paths share describeImage, which throws on failure but leaves in the report what
// it had learned, so that its callers can store the message and still print. For one image the
// exception goes on to the caller; for several, failures are counted and the loop continues. The
// report holds bare pointers to texts it does not own, so runInfo keeps the module and the
// analyzer until the last report is out.
struct InfoReport {
    std::string image;
    std::string modulePath;
    const char* serviceKind = nullptr;  // moduleIdentify(0)
    const char* readerKind = nullptr;   // moduleIdentify(1)
    const char* formatName = nullptr;
    const char* vendorName = nullptr;
    const char* formatTitle = nullptr;
    std::vector<std::string> extensions;
    const char* legalNotice = nullptr;
    bool recognised = false;
    bool opened = false;
    ImageTags tags;
    std::optional<ImageFacts> facts;  // none for an image that cannot be read at all
    std::string error;                // why the image could not be described
};

// The analyzer's answers are its own texts: it is kept as long as the reports that point into them.
void describeModule(const host::LoadedModule& module, KaFileAnalyzer& analyzer, InfoReport& report) {
    // The path and the extensions are strings of the report's own. The other texts stay pointers,
    // and a null one is shown as "(none)" by orNone.
    report.modulePath = module.path();
    report.serviceKind = module.identify(kaModuleKindService);
    report.readerKind = module.identify(kaModuleKindReader);
    report.formatName = analyzer.formatName();
    report.vendorName = analyzer.vendorName();
    report.formatTitle = analyzer.formatTitle();
    report.extensions = host::analyzerExtensions(analyzer);
    report.legalNotice = analyzer.legalNotice();
}

// Null stands for no answer at all, while "other" is an answer that is neither of the two values
// named here.
const char* photometricName(std::optional<std::uint32_t> value) {
    if (!value) {
        return nullptr;
    }
    return *value == kaPhotometricPalette ? "palette" : *value == kaPhotometricRgb ? "RGB" : "other";
}

// As with photometricName, null means no answer; "unknown" is a value that was answered but is
// none of the three units.
const char* unitName(std::optional<std::uint32_t> value) {
    if (!value) {
        return nullptr;
    }
    return *value == kaResolutionUnitNone         ? "none"
           : *value == kaResolutionUnitInch       ? "inch"
           : *value == kaResolutionUnitCentimetre ? "centimetre"
                                                  : "unknown";
}

// An empty optional compares unequal to a value, so an image whose photometric answer is missing
// counts as one without a palette.
bool usesPalette(const ImageTags& tags) { return tags.photometric == kaPhotometricPalette; }

// Packs each colour into one number so that the set keeps equal colours once: red 1, green 2, blue
// 3 become 0x010203. The widening to 32 bits comes before the shifts, which keeps them unsigned.
std::size_t distinctColours(const Palette& palette) {
    std::set<std::uint32_t> colours;
    for (const KaColorEntry& entry : palette) {
        colours.insert(std::uint32_t{entry.red} << 16 | std::uint32_t{entry.green} << 8 | entry.blue);
    }
    return colours.size();
}

std::string hexColour(const KaColorEntry& entry) {
    // Room for the number sign, six digits and the closing null, which is exact for channels of
    // one byte.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", entry.red, entry.green, entry.blue);
    return text;
}

// Goes from the least to the most that can be said: no map, a map the image does not use, a grey
// ramp, and only then a count of colours with the two end entries as samples.
std::string colourMapSummary(const ImageTags& tags) {
    if (!tags.colorMap) {
        return "not answered";
    }
    if (!usesPalette(tags)) {
        return "answered, not used by an RGB image";
    }
    const Palette& palette = *tags.colorMap;
    if (host::isGreyRamp(palette)) {
        return "256 entries, grey ramp";
    }
    return "256 entries, " + std::to_string(distinctColours(palette)) + " distinct colours, entry 0 " +
           hexColour(palette.front()) + ", entry 255 " + hexColour(palette.back());
}

// The module's answers are shown as names are: with their control bytes escaped.
std::string orNone(const char* text) { return text != nullptr ? kaspotrd::host::printableText(text) : "(none)"; }

// The name is added only to a value that is there: 7 with the name "other" reads "7 (other)", and
// a missing value reads "not answered" whatever the name.
std::string integerText(std::optional<std::uint32_t> value, const char* name = nullptr) {
    if (!value) {
        return "not answered";
    }
    return std::to_string(*value) + (name != nullptr ? std::string(" (") + name + ")" : "");
}

std::string floatText(std::optional<float> value) {
    if (!value) {
        return "not answered";
    }
    // Infinity is put in words before the number is formatted, as printf would write "inf".
    if (std::isinf(*value)) {
        return *value > 0 ? "infinite" : "-infinite";
    }
    char digits[32];
    // Nine significant digits are enough to tell any two floats apart, so 0.1f shows as
    // 0.100000001 and not as a rounded 0.1.
    std::snprintf(digits, sizeof digits, "%.9g", static_cast<double>(*value));
    return digits;
}

// The numbers in brackets are TIFF tag numbers. Labels are padded to 25 characters, the length of
// the longest one here with its space, and the other print functions use the same width; a longer
// label means widening them all.
void printTags(const ImageTags& tags) {
    std::cout << "width (256):             " << integerText(tags.width) << "\n"
              << "height (257):            " << integerText(tags.height) << "\n"
              << "bits per sample (258):   " << integerText(tags.bitsPerSample) << "\n"
              << "photometric (262):       " << integerText(tags.photometric, photometricName(tags.photometric)) << "\n"
              << "samples per pixel (277): " << integerText(tags.samplesPerPixel) << "\n"
              << "x resolution (282):      " << floatText(tags.xResolution) << "\n"
              << "y resolution (283):      " << floatText(tags.yResolution) << "\n"
              << "resolution unit (296):   " << integerText(tags.resolutionUnit, unitName(tags.resolutionUnit)) << "\n"
              << "colour map (320):        " << colourMapSummary(tags) << "\n";
}

// Signed 16-bit samples with the high byte first read "16-bit signed integer, big-endian (GDAL
// Int16)". Byte order is named for 16 bits alone, because samples of a byte or less have none.
std::string sampleTypeText(const ImageFacts& facts) {
    if (!facts.bits) {
        return "not given";
    }
    const std::uint32_t bits = *facts.bits;
    std::string text = std::to_string(bits) + "-bit " + (facts.signedSamples ? "signed" : "unsigned") + " integer";
    if (bits == 16) {
        text += facts.bigEndian ? ", big-endian" : ", little-endian";
    } else if (bits < 8) {
        text += ", unpacked to bytes";
    }
    // This comes before the look at dataType, which is null for a refused encoding too and would
    // hide the reason behind "not read by GDAL".
    if (!facts.encodingRefusal.empty()) {
        return text + " (not read: " + kaspotrd::host::printableText(facts.encodingRefusal) + ")";
    }
    return text + (facts.dataType != nullptr ? std::string(" (GDAL ") + facts.dataType + ")" : " (not read by GDAL)");
}

std::string bandOrderText(std::int32_t code) {
    const std::optional<kaspotrd::rules::BandOrder> order = kaspotrd::rules::bandOrderFor(code);
    // The empty case has to be tested first, since the next test dereferences order. An unknown
    // code is still shown with its number.
    const char* name = !order                                            ? "an order not known"
                       : *order == kaspotrd::rules::BandOrder::blueFirst ? "blue first"
                                                                         : "red first";
    return ", BAND_RGB " + std::to_string(code) + " (" + name + ")";
}

std::string layoutText(const ImageFacts& facts) {
    const kaspotrd::rules::RasterLayout& layout = facts.layout;
    std::string text = kaspotrd::host::printableText(facts.interleave) + ", skip " + std::to_string(layout.skipBytes) +
                       " bytes, band row " + std::to_string(layout.bandRowBytes) + " bytes, total row " +
                       std::to_string(layout.totalRowBytes) + " bytes";
    // The record skip is mentioned only when there is one, and the band order only for an image
    // that has one, which means three bands.
    if (layout.recordSkipBytes != 0) {
        text += ", record skip " + std::to_string(layout.recordSkipBytes) + " bytes";
    }
    return facts.bandOrder ? text + bandOrderText(*facts.bandOrder) : text;
}

// The actual size is tested first because without it there is nothing to compare. The expected
// size may be missing as well, with a negative NROWS or a header that could not be read;
// printFacts calls this in that case too.
std::string fileSizeText(const ImageFacts& facts) {
    if (!facts.actualFileSize) {
        return "not known";
    }
    std::string text = std::to_string(*facts.actualFileSize) + " bytes";
    if (!facts.expectedFileSize) {
        return text + "; the header's sizes make none";
    }
    if (*facts.expectedFileSize == *facts.actualFileSize) {
        return text + ", as the header expects";
    }
    return text + "; the header expects " + std::to_string(*facts.expectedFileSize) + " bytes";
}

std::string pairText(double first, double second) { return shortestDecimal(first) + ", " + shortestDecimal(second); }

// "none" means there is no spatial reference. A reference that is there but unidentified reads
// "not named (no EPSG code)", so the two cases stay apart.
std::string crsText(const std::optional<CrsFacts>& crs) {
    if (!crs) {
        return "none";
    }
    std::string text = crs->name.empty() ? "not named" : kaspotrd::host::printableText(crs->name);
    text += crs->epsg ? " (EPSG:" + std::to_string(*crs->epsg) + ")" : " (no EPSG code)";
    return crs->fromHeader ? text + ", from the header's Projection lines" : text;
}

// A number wins over the word; the word is shown so that the holder learns a value was given but
// not used.
std::string noDataText(const ImageFacts& facts) {
    if (facts.noData) {
        return shortestDecimal(*facts.noData);
    }
    if (!facts.noDataWord.empty()) {
        return kaspotrd::host::printableText(facts.noDataWord) + " (no plain number: left out)";
    }
    return "none";
}

std::string sideFilesText(const std::vector<std::string>& paths) {
    std::string names;
    for (const std::string& path : paths) {
        // File names alone keep the line short; writeFacts gives the full paths in JSON.
        names += (names.empty() ? "" : ", ") + kaspotrd::host::printableText(kaspotrd::host::system::fileNameOf(path));
    }
    return names.empty() ? "none" : names;
}

// The upper left corner and where it is from, or why there is none.
std::string originText(const ImageFacts& facts) {
    if (!facts.transform) {
        return facts.placeLeftOut.empty() ? "none" : "none (" + kaspotrd::host::printableText(facts.placeLeftOut) + ")";
    }
    // The six terms are in GDAL's order: x of the corner, pixel width, row rotation, y of the
    // corner, column rotation, pixel height. With {500000, 30, 0, 4600000, 0, -30} the corner is
    // at x 500000 and y 4600000.
    const GeoTransform& t = *facts.transform;
    const std::string source = facts.worldFile
                                   ? kaspotrd::host::printableText(kaspotrd::host::system::fileNameOf(*facts.worldFile))
                                   : "the header";
    return pairText(t[0], t[3]) + ", from " + source;
}

// The pixel's width and height, and the rotation terms a world file may add.
std::string pixelSizeText(const std::optional<GeoTransform>& transform) {
    if (!transform) {
        return "none";
    }
    const GeoTransform& t = *transform;
    const std::string size = pairText(t[1], t[5]);
    // Both rotation terms are shown as soon as one of them is not exactly zero. The pixel height
    // keeps its sign, which is negative for an image with north at the top.
    return t[2] == 0.0 && t[4] == 0.0 ? size : size + ", rotation " + pairText(t[2], t[4]);
}

void printFacts(const ImageFacts& facts) {
    // After a problem the header's fields hold mere defaults, such as bigEndian being true, so one
    // line with the reason replaces them. File size and side files do not depend on a readable
    // header and are printed in both cases.
    if (!facts.headerProblem.empty()) {
        std::cout << "header:                  " << kaspotrd::host::printableText(facts.headerProblem) << "\n";
    } else {
        std::cout << "size:                    " << integerText(facts.columns) << " x " << integerText(facts.rows)
                  << " (columns x rows)\n"
                  << "bands:                   " << integerText(facts.bands) << "\n"
                  << "sample type:             " << sampleTypeText(facts) << "\n"
                  << "layout:                  " << layoutText(facts) << "\n"
                  << "origin:                  " << originText(facts) << "\n"
                  << "pixel size:              " << pixelSizeText(facts.transform) << "\n"
                  << "CRS:                     " << crsText(facts.crs) << "\n"
                  << "no-data:                 " << noDataText(facts) << "\n";
    }
    std::cout << "file size:               " << fileSizeText(facts) << "\n"
              << "side files:              " << sideFilesText(facts.sideFiles) << "\n";
}

void printModuleDetails(const InfoReport& report) {
    std::string extensions;
    for (const std::string& extension : report.extensions) {
        extensions += (extensions.empty() ? "" : " ") + extension;
    }
    using kaspotrd::host::printableText;
    std::cout << "module:                  " << printableText(report.modulePath) << "\n"
              << "module kind 0:           " << orNone(report.serviceKind) << "\n"
              << "module kind 1:           " << orNone(report.readerKind) << "\n"
              << "format name:             " << orNone(report.formatName) << "\n"
              << "vendor:                  " << orNone(report.vendorName) << "\n"
              << "title:                   " << orNone(report.formatTitle) << "\n"
              << "extensions:              " << (extensions.empty() ? "(none)" : printableText(extensions)) << "\n"
              << "legal notice:            " << orNone(report.legalNotice) << "\n";
    // The tags are filled in only once the reader is open; before that every line would read "not
    // answered".
    if (report.opened) {
        printTags(report.tags);
    }
}

// The error line is for reports among several; one image alone keeps its error for standard error.
void printText(const InfoReport& report, bool moduleDetails, bool withError) {
    using kaspotrd::host::printableText;
    std::cout << "image:                   " << printableText(report.image) << "\n"
              << "recognised:              " << (report.recognised ? "yes" : "no") << "\n";
    // Opening is not tried on an image the module does not recognise, so a "no" here would
    // mislead.
    if (report.recognised) {
        std::cout << "opened:                  " << (report.opened ? "yes" : "no") << "\n";
    }
    if (report.facts) {
        printFacts(*report.facts);
    }
    if (moduleDetails) {
        printModuleDetails(report);
    }
    if (withError && !report.error.empty()) {
        std::cout << "error:                   " << printableText(report.error) << "\n";
    }
}

// The value takes one of three forms: null when the module gave no map, an object with "used"
// false when the image makes no use of it, and otherwise the full list of colours.
void writeColourMap(JsonWriter& json, const ImageTags& tags) {
    if (!tags.colorMap) {
        json.string("colorMap", nullptr);
        return;
    }
    json.beginObject("colorMap");
    json.boolean("used", usesPalette(tags));
    if (usesPalette(tags)) {
        json.integer("entries", 256);
        json.boolean("greyRamp", host::isGreyRamp(*tags.colorMap));
        // The count cannot exceed the 256 entries of a palette, so the narrowing loses nothing.
        json.integer("distinctColours", static_cast<std::uint32_t>(distinctColours(*tags.colorMap)));
        json.beginArray("colours");
        for (const KaColorEntry& entry : *tags.colorMap) {
            // Each colour is an array of red, green and blue in that order; a null key marks an
            // element of an array, which has no name.
            json.beginArray();
            json.integer(nullptr, entry.red);
            json.integer(nullptr, entry.green);
            json.integer(nullptr, entry.blue);
            json.endArray();
        }
        json.endArray();
    }
    json.endObject();
}

// Each code is written as answered, with its name in a key beside it, so that a value named
// "other" or "unknown" can still be told from the number.
void writeTags(JsonWriter& json, const ImageTags& tags) {
    json.beginObject("tags");
    json.integer("width", tags.width);
    json.integer("height", tags.height);
    json.integer("bitsPerSample", tags.bitsPerSample);
    json.integer("photometric", tags.photometric);
    json.string("photometricName", photometricName(tags.photometric));
    json.integer("samplesPerPixel", tags.samplesPerPixel);
    json.number("xResolution", tags.xResolution);
    json.number("yResolution", tags.yResolution);
    json.integer("resolutionUnit", tags.resolutionUnit);
    json.string("resolutionUnitName", unitName(tags.resolutionUnit));
    writeColourMap(json, tags);
    json.endObject();
}

void writeModule(JsonWriter& json, const InfoReport& report) {
    json.beginObject("module");
    // JSON text is UTF-8, so paths are converted first. The temporary string lives until the call
    // returns.
    json.string("path", os::pathAsUtf8(report.modulePath).c_str());
    json.string("kind0", report.serviceKind);
    json.string("kind1", report.readerKind);
    json.beginObject("format");
    json.string("name", report.formatName);
    json.string("vendor", report.vendorName);
    json.string("title", report.formatTitle);
    json.beginArray("extensions");
    for (const std::string& extension : report.extensions) {
        json.string(nullptr, extension.c_str());
    }
    json.endArray();
    json.string("legalNotice", report.legalNotice);
    json.endObject();
    // For an image that was not opened the "tags" key is absent, not null.
    if (report.opened) {
        writeTags(json, report.tags);
    }
    json.endObject();
}

// Writes two numbers as an array, x or width first, so that origin, pixel size and rotation all
// have the same form.
void writePair(JsonWriter& json, const char* key, double first, double second) {
    json.beginArray(key);
    json.real(nullptr, first);
    json.real(nullptr, second);
    json.endArray();
}

void writeSample(JsonWriter& json, const ImageFacts& facts) {
    json.beginObject("sample");
    json.integer("bits", facts.bits);
    json.boolean("signed", facts.signedSamples);
    // Written for each sample size, unlike the text form; for samples of a byte or less it has no
    // effect on reading.
    json.string("byteOrder", facts.bigEndian ? "big-endian" : "little-endian");
    json.string("dataType", facts.dataType);
    // The key appears only with a reason to give; dataType is null in that case.
    if (!facts.encodingRefusal.empty()) {
        json.string("notRead", facts.encodingRefusal.c_str());
    }
    json.endObject();
}

// The sizes are written as signed whole numbers just as the layout holds them, so a negative one
// from a faulty header shows as it is. The band order is null unless the image has three bands.
void writeLayout(JsonWriter& json, const ImageFacts& facts) {
    const kaspotrd::rules::RasterLayout& layout = facts.layout;
    json.beginObject("layout");
    json.string("interleave", facts.interleave.c_str());
    json.wholeNumber("skipBytes", layout.skipBytes);
    json.wholeNumber("bandRowBytes", layout.bandRowBytes);
    json.wholeNumber("totalRowBytes", layout.totalRowBytes);
    json.wholeNumber("recordSkipBytes", layout.recordSkipBytes);
    json.wholeNumber("bandOrder", facts.bandOrder);
    json.endObject();
}

void writeFileSize(JsonWriter& json, const ImageFacts& facts) {
    // Turns a size into the signed type that wholeNumber takes and keeps a missing one missing.
    // Sizes below 2^63 keep their value.
    const auto whole = [](std::optional<std::uint64_t> size) {
        return size ? std::optional<std::int64_t>(static_cast<std::int64_t>(*size)) : std::nullopt;
    };
    json.beginObject("fileSize");
    json.wholeNumber("expected", whole(facts.expectedFileSize));
    json.wholeNumber("actual", whole(facts.actualFileSize));
    // Two empty optionals compare equal, so without the first test an image with neither size
    // known would be said to agree.
    json.boolean("agree", facts.expectedFileSize && facts.expectedFileSize == facts.actualFileSize);
    json.endObject();
}

void writeGeoreference(JsonWriter& json, const ImageFacts& facts) {
    if (facts.transform) {
        const GeoTransform& t = *facts.transform;
        writePair(json, "origin", t[0], t[3]);
        writePair(json, "pixelSize", t[1], t[5]);
        writePair(json, "rotation", t[2], t[4]);
    } else {
        // The three keys stay in the object as null, so a reader of the JSON finds the same names
        // with or without a place.
        json.string("origin", nullptr);
        json.string("pixelSize", nullptr);
        json.string("rotation", nullptr);
    }
    // The converted path is a temporary that lasts to the end of the statement, so the pointer is
    // good for the whole call.
    json.string("worldFile", facts.worldFile ? os::pathAsUtf8(*facts.worldFile).c_str() : nullptr);
    if (!facts.placeLeftOut.empty()) {
        json.string("placeLeftOut", facts.placeLeftOut.c_str());
    }
    if (facts.crs) {
        json.beginObject("crs");
        json.string("name", facts.crs->name.empty() ? nullptr : facts.crs->name.c_str());
        json.integer("epsg", facts.crs->epsg);
        json.boolean("fromHeader", facts.crs->fromHeader);
        json.endObject();
    } else {
        json.string("crs", nullptr);
    }
    json.real("noData", facts.noData);
    // This key and placeLeftOut are written only when they have something to explain, while noData
    // itself is null when there is no number.
    if (!facts.noDataWord.empty()) {
        json.string("noDataWord", facts.noDataWord.c_str());
    }
}

void writeFacts(JsonWriter& json, const ImageFacts& facts) {
    // With a problem the header's keys are left out altogether, so their defaults cannot be taken
    // for facts. The presence of "headerProblem" tells a reader which form it has.
    if (!facts.headerProblem.empty()) {
        json.string("headerProblem", facts.headerProblem.c_str());
    } else {
        json.integer("columns", facts.columns);
        json.integer("rows", facts.rows);
        json.integer("bands", facts.bands);
        writeSample(json, facts);
        writeLayout(json, facts);
        writeGeoreference(json, facts);
    }
    writeFileSize(json, facts);
    json.beginArray("sideFiles");
    for (const std::string& path : facts.sideFiles) {
        json.string(nullptr, os::pathAsUtf8(path).c_str());
    }
    json.endArray();
}

void printJson(const InfoReport& report) {
    // The object is built whole in memory before it goes to standard output, so an exception on
    // the way leaves no half-written line.
    JsonWriter json;
    json.beginObject();
    json.string("image", os::pathAsUtf8(report.image).c_str());
    json.boolean("recognised", report.recognised);
    json.boolean("opened", report.opened);
    if (report.facts) {
        writeFacts(json, *report.facts);
    }
    writeModule(json, report);
    if (!report.error.empty()) {
        // The message may contain the image's path, so it is converted in the same way as the
        // paths.
        json.string("error", os::pathAsUtf8(report.error).c_str());
    }
    json.endObject();
    std::cout << json.text() << "\n";
}

void print(const InfoReport& report, const InfoOptions& options, bool withError) {
    if (options.json) {
        printJson(report);
    } else {
        // Only the text form heeds moduleDetails and withError; the JSON object carries the module
        // and any error regardless.
        printText(report, options.moduleDetails, withError);
    }
    // Flushing after each report brings a failed write, such as on a full disk, to light here and
    // not at exit, where it could pass unnoticed. The error is asked for at once, before another
    // call can replace it.
    if (!std::cout.flush()) {
        throw standardOutputFailure(os::lastCError());
    }
}

// Fills in what the header and the reader say of report.image; throws ExitError when the image cannot be
// described, the report then holding what was learned before: the header's facts of an image the module refuses.
void describeImage(const host::LoadedModule& module, InfoReport& report) {
    host::Failure failure;
    std::unique_ptr<host::OpenedImage> image = host::OpenedImage::recognise(module, report.image, failure);
    report.recognised = image != nullptr;
    if (!image) {
        // Only an image the module did not recognise is described from its header here. After
        // other failures, such as a missing image, facts stays empty and no facts are printed.
        if (failure.status == host::Status::notRecognised) {
            report.facts = unrecognisedImageFacts(report.image);
        }
        // Nothing below may run without an image, so this has to leave the function, which raise
        // does by throwing.
        raise(failure);
    }
    report.opened = image->openReader(failure);
    if (report.opened) {
        // Copied, because the image object ends with this function while the report is printed
        // later.
        report.tags = image->tags();
    }
    // Taken after openReader so that the reader's answers are there to use, and before the raise
    // below so that a refused image keeps its header's facts in the report.
    report.facts = imageFacts(*image);
    if (!report.opened) {
        raise(failure);
    }
}

// One image, as kaspot info has always described it: the failure's own exit code, and in text form no report
// for an image that cannot be opened at all.
int describeOne(const host::LoadedModule& module, InfoReport report, const InfoOptions& options) {
    try {
        describeImage(module, report);
    } catch (const ExitError& error) {
        report.error = error.what();
        // A missing image has nothing to show in text form, but JSON still prints its object, so
        // whoever reads the output finds the error there.
        if (options.json || error.code() != exitImageMissing) {
            print(report, options, false);
        }
        // Passes the same exception on with its exit code unchanged. Should print fail first, its
        // own exception leaves here in its place.
        throw;
    }
    print(report, options, false);
    return exitSuccess;
}

// Several images, or a folder: a report for each (text reports a blank line apart, JSON one object a line),
// each failure also on standard error, and the batch's exit code.
int describeMany(const host::LoadedModule& module, const InfoReport& moduleReport, const InfoOptions& options) {
    std::size_t failed = 0;
    bool first = true;
    for (const ListedImage& item : listImages(options.images)) {
        // Each image starts from a fresh copy with the module's answers alone, so no facts or
        // error of the image before can show up in its report.
        InfoReport report = moduleReport;
        report.image = item.path;
        // An item that could not be listed properly is not tried: its report has the problem as
        // its error and no facts.
        if (!item.problem.empty()) {
            report.error = item.path + ": " + item.problem;
        } else {
            try {
                describeImage(module, report);
            } catch (const ExitError& error) {
                report.error = error.what();
            }
        }
        // The blank line goes before each text report except the first, so the output does not end
        // with one.
        if (!options.json && !first) {
            std::cout << "\n";
        }
        first = false;
        // Outside the try on purpose: a failed write to standard output is no fault of this image
        // and ends the whole run.
        print(report, options, true);
        // The error text is the mark of failure for both causes, a listing problem and an
        // exception. The report was flushed by print, so it comes out before its line on standard
        // error.
        if (!report.error.empty()) {
            ++failed;
            std::cerr << "kaspot: " << kaspotrd::host::printableText(report.error) << "\n";
        }
    }
    return failed == 0 ? exitSuccess : exitSomeFailed;
}

}  // namespace

int runInfo(const Arguments& arguments) {
    InfoOptions options = parseInfoOptions(arguments);
    // Help is answered before the module is loaded, so it works where no module can be found.
    if (options.help) {
        std::cout << infoUsage();
        return exitSuccess;
    }
    // The order of these three locals matters: they are destroyed in reverse, so the report goes
    // before the analyzer whose texts it points to, and the analyzer before the module it came
    // from.
    std::unique_ptr<host::LoadedModule> module = loadModule(options.modulePath);
    host::AnalyzerPointer analyzer = newAnalyzer(*module);
    InfoReport moduleReport;
    describeModule(*module, *analyzer, moduleReport);
    // A folder given alone may hold several images, so it takes the batch path with its reports
    // and exit code, even if only one image is found in it.
    if (options.images.size() == 1 && !os::isDirectory(options.images.front())) {
        moduleReport.image = options.images.front();
        return describeOne(*module, moduleReport, options);
    }
    return describeMany(*module, moduleReport, options);
}

}  // namespace kaspot
