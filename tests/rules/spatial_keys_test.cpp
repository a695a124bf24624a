// The spatial reference's text as GDAL's own reader of this header family finds it: the ".prj" file before the
// header's Projection lines, and Units DS as it reads that word.
#include "kaspotrd_rules/spatial_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kaspotrd_rules/reader_lines.h"

namespace kaspotrd::rules {
namespace {

std::vector<ReaderLine> linesOf(const std::string& text) { return readerLines(text.data(), text.size()); }

std::vector<std::string> textLinesOf(const std::string& text) { return textFileLines(text.data(), text.size()); }

TEST(ProjectionLine, IsAFirstWordProjectionWithAValueOnALineTheReaderTakes) {
    struct Case {
        const char* header;
        bool want;
    };
    std::string fiftyFirst;
    for (int line = 0; line < 50; ++line) {
        fiftyFirst += "NOTE " + std::to_string(line) + "\n";
    }
    const Case cases[] = {
        {"NCOLS 2\nProjection GEOGRAPHIC\nDatum WGS84\n", true},
        {"PROJECTION geographic\n", true},          // letter case aside
        {"  \tProjection\tUTM\n", true},            // blanks and tabs part the words, leading ones too
        {"\"Projection\" \"GEOGRAPHIC\"\n", true},  // quotes are lost
        {"Projection\n", false},                    // a line of one word is passed over
        {"Projection   \n", false},
        {"Projections GEOGRAPHIC\n", false},  // the whole word
        {"# Projection GEOGRAPHIC\n", false},
        {"NCOLS 2\nNROWS 2\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hasProjectionLine(linesOf(c.header)), c.want) << "header: " << c.header;
    }
    // The reader takes the first 50 lines alone.
    EXPECT_FALSE(hasProjectionLine(linesOf(fiftyFirst + "Projection GEOGRAPHIC\n")));
}

TEST(SpatialReferenceText, IsTheProjectionFileElseTheWholeHeaderWithAProjectionLineElseNone) {
    const std::string withProjection = "NCOLS 2\nNROWS 2\nProjection GEOGRAPHIC\nUnits DS\n";
    const std::string without = "NCOLS 2\nNROWS 2\n";
    const std::string prj = "GEOGCS[\"WGS 84\"]";
    struct Case {
        const char* name;
        std::optional<std::string> projectionFile;
        const std::string& header;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"the file beside, before the header's lines", prj, withProjection, prj},
        {"the file beside, the header without lines", prj, without, prj},
        // A file that is there is the reader's text even empty: the header is not read in its stead.
        {"an empty file beside", std::string(), withProjection, std::string()},
        {"the header's own lines", std::nullopt, withProjection, withProjection},
        {"neither", std::nullopt, without, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spatialReferenceText(c.projectionFile, c.header, linesOf(c.header)), c.want) << c.name;
    }
}

TEST(UnitsInSecondsOfArc, TheFirstUnitsLineDecidesByItsSecondWordSplitAtBlanks) {
    struct Case {
        const char* text;
        bool want;
    };
    const Case cases[] = {
        {"Projection GEOGRAPHIC\nUnits DS\n", true},
        {"UNITS ds\n", true},             // letter case aside, in the key and the word
        {"Units   DS   \n", true},        // blanks repeated
        {"Units \"DS\"\n", true},         // quotes are lost
        {"Unitsof DS\n", true},           // the line begins with Units, as the reader compares
        {"Units\tDS\n", false},           // a tab parts no words here: "Units\tDS" is one
        {" Units DS\n", false},           // the line must begin with it
        {"Units DD\nUnits DS\n", false},  // the first Units line alone
        {"Units\nUnits DS\n", false},     // even one without a second word
        {"Units DS_X\n", false},          // the whole word
        {"Projection GEOGRAPHIC\nDatum WGS84\n", false},
        {"PROJCS[\"x\",UNIT[\"Degree\",1]]", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unitsInSecondsOfArc(textLinesOf(c.text)), c.want) << "text: " << c.text;
    }
    // Every line of the text counts, past the header reader's fifty.
    std::string longText;
    for (int line = 0; line < 60; ++line) {
        longText += "Parameter " + std::to_string(line) + "\n";
    }
    EXPECT_TRUE(unitsInSecondsOfArc(textLinesOf(longText + "Units DS\n")));
}

TEST(ProjectionLinesGeographicCode, NamesTheDatumsGdalReadsAsEpsgCodes) {
    struct Case {
        const char* text;
        std::optional<std::uint16_t> want;
    };
    const Case cases[] = {
        {"Projection GEOGRAPHIC\nDatum WGS84\nZunits NO\nUnits DS\nSpheroid WGS84\nParameters\n", 4326},
        {"NROWS 3\nProjection GEOGRAPHIC\nDatum NAD27\n", 4267},  // among a header's other lines
        {"Projection GEOGRAPHIC\nDatum NAD83\n", 4269},
        {"Projection GEOGRAPHIC\nDatum WGS72\n", 4322},
        {"Projection GEOGRAPHIC\nDatum ED50\n", 4230},
        {"projection geographic\ndatum \"nad83\"\n", 4269},                   // letter case aside, quotes lost
        {"Projection GEOGRAPHIC\nUnits DD\n", 4326},                          // no datum and no spheroid: WGS 84
        {"Projection GEOGRAPHIC\nDatum NAD27\nDatum WGS84\n", 4267},          // the first Datum line alone
        {"Projection GEOGRAPHIC\nDatum WGS84\nSpheroid CLARKE1866\n", 4326},  // the datum decides
        {"Projection GEOGRAPHIC\nProjection UTM\n", 4326},                    // the first Projection line alone
        {"Projection GEOGRAPHIC\nDatum OSGB36\n", std::nullopt},              // a datum not named here
        {"Projection GEOGRAPHIC\nSpheroid GRS80\n", std::nullopt},            // a spheroid without a datum
        {"Projection GEOGRAPHIC\nDatum\n", std::nullopt},
        {"Projection UTM\nZone 33\nDatum WGS84\n", std::nullopt},
        {"Projection\tGEOGRAPHIC\n", std::nullopt},  // a tab parts no words here
        {"GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\"]]", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(projectionLinesGeographicCode(textLinesOf(c.text)), c.want) << "text: " << c.text;
    }
}

}  // namespace
}  // namespace kaspotrd::rules
