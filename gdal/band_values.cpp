// What a GeoSPOT image's bands show beside their samples.
#include "band_values.h"

#include <cpl_conv.h>
#include <cpl_string.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "kaspotrd_rules/colour_files.h"
#include "kaspotrd_rules/reader_lines.h"
#include "vsi/side_text.h"

namespace kaspotrd::gdal {

namespace {

// Each line of text as GDAL's reader splits it (CPLReadLineL: a line ends at a line feed, a carriage return or
// both), until read answers false.
void forEachLine(const std::string& text, const std::function<bool(const char*)>& read) {
    const std::string memoryPath = CPLSPrintf("/vsimem/geospot_lines_%p", static_cast<const void*>(&text));
    VsiFile file(VSIFileFromMemBuffer(memoryPath.c_str(), reinterpret_cast<GByte*>(const_cast<char*>(text.data())),
                                      static_cast<vsi_l_offset>(text.size()), FALSE));
    if (file) {
        for (const char* line = CPLReadLineL(file.get()); line != nullptr && read(line);
             line = CPLReadLineL(file.get())) {
        }
        file.reset();
    }
    VSIUnlink(memoryPath.c_str());
}

// A line's words as GDAL's reader splits them: at blanks and tabs, a quoted string one word.
CPLStringList wordsOf(const char* line) { return CPLStringList(CSLTokenizeStringComplex(line, " \t", TRUE, FALSE)); }

std::optional<std::string> sideText(const std::string& path) {
    std::string error;
    return readSideText(path, error);
}

// The table GDAL's reader makes of a ".clr" text (kaspotrd_rules/colour_files.h).
GDALColorTable ehdrColourTable(const std::string& text) {
    GDALColorTable table;
    const std::vector<rules::ClrEntry> entries = rules::clrEntries(text.data(), text.size());
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const rules::ClrEntry& read = entries[index];
        GDALColorEntry entry{read.red, read.green, read.blue, read.alpha};
        table.SetColorEntry(static_cast<int>(index), &entry);
    }
    return table;
}

bool isByte(short value) { return value >= 0 && value <= 255; }

// Whether every colour is one every GDAL shows alike: GDAL 3.6 keeps a value outside 0 to 255 as it is.
bool coloursWithinBytes(const GDALColorTable& table) {
    for (int index = 0; index < table.GetColorEntryCount(); ++index) {
        const GDALColorEntry* entry = table.GetColorEntry(index);
        if (!isByte(entry->c1) || !isByte(entry->c2) || !isByte(entry->c3)) {
            return false;
        }
    }
    return true;
}

// The module's colour map as a GDAL colour table.
GDALColorTable moduleTable(const host::Palette& palette) {
    GDALColorTable table;
    for (std::size_t index = 0; index < palette.size(); ++index) {
        GDALColorEntry entry{palette[index].red, palette[index].green, palette[index].blue, 255};
        table.SetColorEntry(static_cast<int>(index), &entry);
    }
    return table;
}

// The 2^bits values of a sub-byte sample spread from black to white: value v is grey v * 255 / (2^bits - 1).
GDALColorTable scaledGreyTable(std::uint32_t bits) {
    GDALColorTable table;
    const int top = (1 << bits) - 1;
    for (int value = 0; value <= top; ++value) {
        auto grey = static_cast<short>(value * 255 / top);
        GDALColorEntry entry{grey, grey, grey, 255};
        table.SetColorEntry(value, &entry);
    }
    return table;
}

bool sameEntry(const GDALColorEntry& a, const GDALColorEntry& b) {
    return a.c1 == b.c1 && a.c2 == b.c2 && a.c3 == b.c3 && a.c4 == b.c4;
}

// How GDAL's reader's table of colourFile differs from the module's; empty when they are the same.
std::string tableDifference(const GDALColorTable& ehdr, const GDALColorTable& module, const std::string& colourFile) {
    const int count = ehdr.GetColorEntryCount();
    std::string what = "GDAL's own reader makes " + std::to_string(count) + " entries of " + colourFile +
                       " by the values its lines name, the module 256 by line order";
    if (count != module.GetColorEntryCount()) {
        return what;
    }
    for (int index = 0; index < count; ++index) {
        if (!sameEntry(*ehdr.GetColorEntry(index), *module.GetColorEntry(index))) {
            return what + ": entry " + std::to_string(index) + " differs";
        }
    }
    return {};
}

// Why GDAL's own reader shows the ".clr" text of file otherwise than any colour table the driver gives: an
// attribute table of its lines, for values no table holds. Empty when it shows none.
std::string attributeTableDifference(const std::string& text, const std::string& file) {
    return rules::clrNamesValuesPastTable(text.data(), text.size())
               ? "the colour file " + file + " names values outside 0 to 65535, for which GDAL's own reader gives " +
                     "an attribute table"
               : std::string();
}

BandColours sixteenBitColours(const std::string& ehdrFile) {
    BandColours colours;
    if (ehdrFile.empty()) {
        return colours;
    }
    std::optional<std::string> text = sideText(ehdrFile);
    if (!text) {
        colours.difference = "GDAL's own reader reads the colour file " + ehdrFile + ", the driver cannot";
        return colours;
    }
    colours.difference = attributeTableDifference(*text, ehdrFile);
    if (!colours.difference.empty()) {
        return colours;
    }
    GDALColorTable table = ehdrColourTable(*text);
    if (!coloursWithinBytes(table)) {
        colours.difference = "the colour file " + ehdrFile + " has colours outside 0 to 255";
        return colours;
    }
    colours.table = std::move(table);
    return colours;
}

bool isPalFile(const std::string& path) { return EQUAL(CPLGetExtension(path.c_str()), "pal"); }

// How GDAL's own reader's colours of an 8-bit image differ from the module's table; empty when alike.
std::string byteColourDifference(const GDALColorTable& shown, const ColourFiles& files) {
    if (!files.ehdr.empty() && files.ehdr != files.module) {
        return "GDAL's own reader reads the colour file " + files.ehdr + ", the module " +
               (files.module.empty() ? std::string("none") : files.module);
    }
    // GDAL's reader reads no ".pal": its reading is plainly wrong there, and the module's stands.
    if (files.module.empty() || isPalFile(files.module)) {
        return {};
    }
    std::optional<std::string> text = sideText(files.module);
    if (!text) {
        return "GDAL's own reader reads the colour file " + files.module + ", the driver cannot";
    }
    const std::string attributes = attributeTableDifference(*text, files.module);
    return attributes.empty() ? tableDifference(ehdrColourTable(*text), shown, files.module) : attributes;
}

BandColours oneByteBandColours(std::uint32_t bits, const host::Palette& modulePalette, const ColourFiles& files) {
    BandColours colours;
    if (bits < 8) {
        // GDAL's own reader cannot read sub-byte samples at all: the module's reading stands, kept visible.
        colours.table = host::isGreyRamp(modulePalette) ? scaledGreyTable(bits) : moduleTable(modulePalette);
        return colours;
    }
    if (files.module.empty() && files.ehdr.empty()) {
        return colours;
    }
    GDALColorTable shown = moduleTable(modulePalette);
    colours.difference = byteColourDifference(shown, files);
    // The grey ramp of a ".pal" is also what the module lends for one it cannot read: no table then, as GDAL's own
    // reader shows the image.
    const bool unreadPal = isPalFile(files.module) && host::isGreyRamp(modulePalette);
    if (!files.module.empty() && !unreadPal) {
        colours.table = std::move(shown);
    }
    return colours;
}

// The band a ".stx" line names (1 for the file's first), as the dataset numbers it; 0 for none.
int datasetBand(int fileBand, int bandCount, bool blueFirst) {
    if (fileBand < 1 || fileBand > bandCount) {
        return 0;
    }
    return blueFirst ? bandCount + 1 - fileBand : fileBand;
}

std::optional<double> givenValue(const char* word) {
    if (EQUAL(word, "#")) {
        return std::nullopt;
    }
    return CPLAtof(word);
}

// MINVALUE and MAXVALUE (or MIN_VALUE and MAX_VALUE) of the header's lines GDAL's reader reads, a later line
// overriding an earlier one, a decimal comma read as a point; both or neither stand for every band.
void readHeaderRange(const std::string& headerText, std::vector<BandStatistics>& bands) {
    std::optional<double> minimum;
    std::optional<double> maximum;
    std::size_t lines = 0;
    forEachLine(headerText, [&](const char* line) {
        if (std::strlen(line) > rules::readerLineBytes || ++lines > rules::readerLineCount) {
            return false;
        }
        CPLStringList words = wordsOf(line);
        if (words.size() >= 2 && (EQUAL(words[0], "MINVALUE") || EQUAL(words[0], "MIN_VALUE"))) {
            minimum = CPLAtofM(words[1]);
        } else if (words.size() >= 2 && (EQUAL(words[0], "MAXVALUE") || EQUAL(words[0], "MAX_VALUE"))) {
            maximum = CPLAtofM(words[1]);
        }
        return true;
    });
    if (minimum && maximum) {
        for (BandStatistics& band : bands) {
            band.minimum = minimum;
            band.maximum = maximum;
        }
    }
}

// The ".stx" lines of at least five words. A minimum equal to the no-data value ends the reading: GDAL's reader
// takes such a file for one whose statistics counted the no-data samples.
void readStxLines(const std::string& text, std::optional<double> noData, bool blueFirst,
                  std::vector<BandStatistics>& bands) {
    const int bandCount = static_cast<int>(bands.size());
    forEachLine(text, [&](const char* line) {
        CPLStringList words = wordsOf(line);
        if (words.size() < 5) {
            return true;
        }
        const int band = datasetBand(std::atoi(words[0]), bandCount, blueFirst);
        if (band == 0) {
            return true;
        }
        const double minimum = CPLAtof(words[1]);
        if (noData && *noData == minimum) {
            return false;
        }
        BandStatistics& statistics = bands[static_cast<std::size_t>(band - 1)];
        statistics.minimum = minimum;
        statistics.maximum = CPLAtof(words[2]);
        statistics.mean = givenValue(words[3]);
        statistics.standardDeviation = givenValue(words[4]);
        if (words.size() >= 6 && !EQUAL(words[5], "#")) {
            statistics.stretchMinimum = words[5];
        }
        if (words.size() >= 7 && !EQUAL(words[6], "#")) {
            statistics.stretchMaximum = words[6];
        }
        return true;
    });
}

}  // namespace

std::string ehdrSidePath(const std::string& imagePath, const char* extension) {
    const std::string folder = CPLGetPath(imagePath.c_str());
    const std::string name = CPLGetBasename(imagePath.c_str());
    std::string path = CPLFormCIFilename(folder.c_str(), name.c_str(), extension);
    return regularFileSize(path) ? path : std::string();
}

BandColours chooseColours(const RowFormat& format, const host::Palette& modulePalette, const ColourFiles& files) {
    if (format.bandCount != 1) {
        // GDAL's own reader puts the ".clr" table on each of the red, green and blue bands: plainly wrong.
        return {};
    }
    if (format.bits == 16) {
        return sixteenBitColours(files.ehdr);
    }
    return oneByteBandColours(format.bits, modulePalette, files);
}

ImageStatistics readStatistics(const std::string& headerText, const std::string& stxPath, const RowFormat& format,
                               std::optional<double> noData, bool blueFirst) {
    ImageStatistics statistics;
    statistics.bands.resize(format.bandCount);
    readHeaderRange(headerText, statistics.bands);
    if (stxPath.empty()) {
        return statistics;
    }
    std::optional<std::string> text = sideText(stxPath);
    if (!text) {
        statistics.difference = "GDAL's own reader reads the statistics file " + stxPath + ", the driver cannot";
        return statistics;
    }
    readStxLines(*text, noData, blueFirst, statistics.bands);
    return statistics;
}

}  // namespace kaspotrd::gdal
