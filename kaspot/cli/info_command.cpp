// kaspot info: what the module says of itself and of images, as text or as one JSON object a line.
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
#include "cli/info_options.h"
#include "host/module_identity.h"
#include "host/palette.h"
#include "host/printable_text.h"
#include "report/json_writer.h"
#include "system/exit_error.h"
#include "system/os.h"

namespace kaspot {

namespace {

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
    std::string error;  // why the image could not be described
};

// The analyzer's answers are its own texts: it is kept as long as the reports that point into them.
void describeModule(const host::LoadedModule& module, KaFileAnalyzer& analyzer, InfoReport& report) {
    report.modulePath = module.path();
    report.serviceKind = module.identify(kaModuleKindService);
    report.readerKind = module.identify(kaModuleKindReader);
    report.formatName = analyzer.formatName();
    report.vendorName = analyzer.vendorName();
    report.formatTitle = analyzer.formatTitle();
    report.extensions = host::analyzerExtensions(analyzer);
    report.legalNotice = analyzer.legalNotice();
}

const char* photometricName(std::optional<std::uint32_t> value) {
    if (!value) {
        return nullptr;
    }
    return *value == kaPhotometricPalette ? "palette" : *value == kaPhotometricRgb ? "RGB" : "other";
}

const char* unitName(std::optional<std::uint32_t> value) {
    if (!value) {
        return nullptr;
    }
    return *value == kaResolutionUnitNone         ? "none"
           : *value == kaResolutionUnitInch       ? "inch"
           : *value == kaResolutionUnitCentimetre ? "centimetre"
                                                  : "unknown";
}

bool usesPalette(const ImageTags& tags) { return tags.photometric == kaPhotometricPalette; }

std::size_t distinctColours(const Palette& palette) {
    std::set<std::uint32_t> colours;
    for (const KaColorEntry& entry : palette) {
        colours.insert(std::uint32_t{entry.red} << 16 | std::uint32_t{entry.green} << 8 | entry.blue);
    }
    return colours.size();
}

std::string hexColour(const KaColorEntry& entry) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", entry.red, entry.green, entry.blue);
    return text;
}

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
    if (std::isinf(*value)) {
        return *value > 0 ? "infinite" : "-infinite";
    }
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.9g", static_cast<double>(*value));
    return digits;
}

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

// The error line is for reports among several; one image alone keeps its error for standard error.
void printText(const InfoReport& report, bool withError) {
    std::string extensions;
    for (const std::string& extension : report.extensions) {
        extensions += (extensions.empty() ? "" : " ") + extension;
    }
    using kaspotrd::host::printableText;
    std::cout << "image:                   " << printableText(report.image) << "\n"
              << "module:                  " << printableText(report.modulePath) << "\n"
              << "module kind 0:           " << orNone(report.serviceKind) << "\n"
              << "module kind 1:           " << orNone(report.readerKind) << "\n"
              << "format name:             " << orNone(report.formatName) << "\n"
              << "vendor:                  " << orNone(report.vendorName) << "\n"
              << "title:                   " << orNone(report.formatTitle) << "\n"
              << "extensions:              " << (extensions.empty() ? "(none)" : printableText(extensions)) << "\n"
              << "legal notice:            " << orNone(report.legalNotice) << "\n"
              << "recognised:              " << (report.recognised ? "yes" : "no") << "\n";
    if (report.recognised) {
        std::cout << "opened:                  " << (report.opened ? "yes" : "no") << "\n";
    }
    if (report.opened) {
        printTags(report.tags);
    }
    if (withError && !report.error.empty()) {
        std::cout << "error:                   " << printableText(report.error) << "\n";
    }
}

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
        json.integer("distinctColours", static_cast<std::uint32_t>(distinctColours(*tags.colorMap)));
        json.beginArray("colours");
        for (const KaColorEntry& entry : *tags.colorMap) {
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

void printJson(const InfoReport& report) {
    JsonWriter json;
    json.beginObject();
    json.string("image", os::pathAsUtf8(report.image).c_str());
    json.beginObject("module");
    json.string("path", os::pathAsUtf8(report.modulePath).c_str());
    json.string("kind0", report.serviceKind);
    json.string("kind1", report.readerKind);
    json.endObject();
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
    json.boolean("recognised", report.recognised);
    json.boolean("opened", report.opened);
    if (report.opened) {
        writeTags(json, report.tags);
    }
    if (!report.error.empty()) {
        json.string("error", os::pathAsUtf8(report.error).c_str());
    }
    json.endObject();
    std::cout << json.text() << "\n";
}

void print(const InfoReport& report, bool json, bool withError) {
    if (json) {
        printJson(report);
    } else {
        printText(report, withError);
    }
    if (!std::cout.flush()) {
        throw ExitError(exitOutputFailed, "cannot write to standard output");
    }
}

// Fills in what the reader says of report.image; throws ExitError when the image cannot be described, the
// report then holding what was learned before.
void describeImage(const host::LoadedModule& module, InfoReport& report) {
    host::Failure failure;
    std::unique_ptr<host::OpenedImage> image = host::OpenedImage::recognise(module, report.image, failure);
    report.recognised = image != nullptr;
    if (!image || !image->openReader(failure)) {
        raise(failure);
    }
    report.opened = true;
    report.tags = image->tags();
}

// One image, as kaspot info has always described it: the failure's own exit code, and in text form no report
// for an image that cannot be opened at all.
int describeOne(const host::LoadedModule& module, InfoReport report, bool json) {
    try {
        describeImage(module, report);
    } catch (const ExitError& error) {
        report.error = error.what();
        if (json || error.code() != exitImageMissing) {
            print(report, json, false);
        }
        throw;
    }
    print(report, json, false);
    return exitSuccess;
}

// Several images, or a folder: a report for each (text reports a blank line apart, JSON one object a line),
// each failure also on standard error, and the batch's exit code.
int describeMany(const host::LoadedModule& module, const InfoReport& moduleReport, const Arguments& operands,
                 bool json) {
    std::size_t failed = 0;
    bool first = true;
    for (const ListedImage& item : listImages(operands)) {
        InfoReport report = moduleReport;
        report.image = item.path;
        if (!item.problem.empty()) {
            report.error = item.path + ": " + item.problem;
        } else {
            try {
                describeImage(module, report);
            } catch (const ExitError& error) {
                report.error = error.what();
            }
        }
        if (!json && !first) {
            std::cout << "\n";
        }
        first = false;
        print(report, json, true);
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
    if (options.help) {
        std::cout << infoUsage();
        return exitSuccess;
    }
    std::unique_ptr<host::LoadedModule> module = loadModule(options.modulePath);
    host::AnalyzerPointer analyzer = newAnalyzer(*module);
    InfoReport moduleReport;
    describeModule(*module, *analyzer, moduleReport);
    if (options.images.size() == 1 && !os::isDirectory(options.images.front())) {
        moduleReport.image = options.images.front();
        return describeOne(*module, moduleReport, options.json);
    }
    return describeMany(*module, moduleReport, options.images, options.json);
}

}  // namespace kaspot
