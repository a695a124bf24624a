// kaspot info, end to end: the JSON parsed and every answer checked against the image it was run on, over a table
// of image kinds, refused images among them; the text form, with and without the module's details; --help.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "encode/crs_keys.h"
#include "kaspot/support/geospot_images.h"
#include "kaspot/support/json_value.h"
#include "kaspot/support/kaspot_runner.h"
#include "support/temp_dir.h"

namespace kaspot::testing {
namespace {

using kaspotrd::testing::TempDir;

// Runs info --json on one image and answers the parsed object. The JSON is parsed whatever the
// exit code, since failing images are described too. EXPECT is used because ASSERT needs a
// function returning void; when parsing fails, the caller gets an empty value and its own checks
// fail in turn.
JsonValue infoJson(const std::string& image, int wantExit = 0) {
    RunResult run = runKaspot({"info", "--json", image});
    EXPECT_EQ(run.exitCode, wantExit) << run.err;
    std::optional<JsonValue> json = parseJson(run.out);
    EXPECT_TRUE(json.has_value()) << "not JSON: " << run.out;
    return json.value_or(JsonValue{});
}

// Checks the answers that belong to the module and not to an image, so they must be there even
// when the image is missing or refused.
void expectModuleIdentity(const JsonValue& json) {
    const JsonValue& module = json["module"];
    EXPECT_EQ(module["kind0"].string, "KA Image File Service");
    EXPECT_EQ(module["kind1"].string, "KA Image File Reader");
    EXPECT_EQ(module["format"]["name"].string, "GeoSPOT");
    EXPECT_EQ(module["format"]["title"].string, "GeoSPOT");
    EXPECT_EQ(module["format"]["vendor"].string, "Brimvale");
    // Guards the index below. A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_EQ(module["format"]["extensions"].array.size(), 1u);
    EXPECT_EQ(module["format"]["extensions"][0].string, "bil");
    EXPECT_NE(module["format"]["legalNotice"].string.find("Brimvale"), std::string::npos);
}

// A projected system in well-known text. The central meridian fits the zone: 33 x 6 - 183 = 15
// degrees. Its own name, WGS_1984_UTM_Zone_33N, differs from the one PROJ gives, which is why
// expectations on the name depend on the build.
const char utm33nPrj[] =
    "PROJCS[\"WGS_1984_UTM_Zone_33N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
    "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_"
    "Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_"
    "Meridian\",15.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]\n";
// Geographic only, with no PROJCS around it: coordinates are in degrees.
const char geographicPrj[] =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]\n";

// A file to write next to the image. The names start with scene because the test always writes the
// image as scene.bil.
struct SideFile {
    std::string name;
    std::string text;
};

// dataType is the GDAL name of the type the samples are read as, so it can be wider than bits:
// 4-bit samples are expected as Byte.
struct Samples {
    std::uint32_t bits;
    bool isSigned;
    const char* byteOrder;
    const char* dataType;
};

// bandRowBytes covers one band's samples in a row, and totalRowBytes the whole row with all bands
// and any padding. Three columns of 16 bits in rows of 8 bytes give 6 and 8. An empty bandOrder
// stands for null in the JSON.
struct RowLayout {
    std::int32_t skipBytes, bandRowBytes, totalRowBytes;
    std::optional<std::int32_t> bandOrder;
};

// The origin is the outer corner of the upper left pixel, not its centre, and pixelHeight is
// negative because rows run downwards. A centre at 500015, 5200045 with pixels of 30 puts the
// corner half a pixel away, at 500000, 5200060.
struct Placement {
    double originX, originY, pixelWidth, pixelHeight;
};

struct Reference {
    const char* crsName;      // null: no spatial reference
    std::optional<int> epsg;  // as PROJ identifies it
    std::optional<double> noData;
};

// An image of one kind as its header and side files give it, and what info must say of it.
struct ImageKind {
    // Becomes part of the test's name, so it must be unique and hold only letters and digits.
    const char* name;
    std::string header;
    // Must equal the size the header works out to, because the test expects the actual and the
    // expected size to be this same number.
    std::size_t imageBytes;
    // A scene.prj has to come first: the test looks only at the first entry to decide whether the
    // spatial reference should come from the header.
    std::vector<SideFile> sides;
    std::uint32_t columns, rows, bands;
    Samples samples;
    RowLayout layout;
    std::optional<Placement> placement;
    Reference reference;
    std::vector<std::string> sideNames;  // as found, in the order looked for
};

// Sizes follow from the headers: with 4 bytes skipped and 2 rows of 8, the file takes 4 + 2 x 8 =
// 20 bytes; four 4-bit samples take 2 bytes, so two rows take 4. Origins come from a pixel centre
// or a corner: 10.125 - 0.25 / 2 = 10, while a lower left corner at 200 with 2 rows of 2 puts the
// top at 204. The placements are exact in binary, so they can be compared without a tolerance.
// TellsTheImageToItsHolder uses the first entry, so it must stay first.
const ImageKind imageKinds[] = {
    {"Int16BigEndianUtmWithNoData",
     "NCOLS 4\nNROWS 3\nNBITS 16\nBYTEORDER M\nPIXELTYPE SIGNEDINT\nNODATA -9999\nULXMAP 500015\nULYMAP 5200045\n"
     "XDIM 30\nYDIM 30\n",
     24,
     {{"scene.prj", utm33nPrj}, {"scene.stx", "1 -20 300\n"}},
     4,
     3,
     1,
     {16, true, "big-endian", "Int16"},
     {0, 8, 8, std::nullopt},
     Placement{500000, 5200060, 30, -30},
     {"WGS 84 / UTM zone 33N", 32633, -9999},
     {"scene.hdr", "scene.prj", "scene.stx"}},
    {"GreyGeographicWithNoData",
     "NCOLS 4\nNROWS 2\nNBITS 8\nNODATA 7\nULXMAP 10.125\nULYMAP 50.875\nXDIM 0.25\nYDIM 0.25\n",
     8,
     {{"scene.prj", geographicPrj}},
     4,
     2,
     1,
     {8, false, "big-endian", "Byte"},
     {0, 4, 4, std::nullopt},
     Placement{10, 51, 0.25, -0.25},
     {"WGS 84", 4326, 7},
     {"scene.hdr", "scene.prj"}},
    {"PaletteWithAWorldFile",
     "NCOLS 4\nNROWS 2\nNBITS 8\n",
     8,
     {{"scene.clr", "0 255 0 0\n1 0 255 0\n"}, {"scene.blw", "1\n0\n0\n-1\n0.5\n1.5\n"}},
     4,
     2,
     1,
     {8, false, "big-endian", "Byte"},
     {0, 4, 4, std::nullopt},
     Placement{0, 2, 1, -1},  // the world file gives the centre of the upper left pixel
     {nullptr, std::nullopt, std::nullopt},
     {"scene.hdr", "scene.clr", "scene.blw"}},
    {"UInt16LittleEndianPastItsSkipBytes",
     "NCOLS 3\nNROWS 2\nNBITS 16\nBYTEORDER I\nSKIPBYTES 4\nTOTALROWBYTES 8\n",
     20,
     {},
     3,
     2,
     1,
     {16, false, "little-endian", "UInt16"},
     {4, 6, 8, std::nullopt},
     std::nullopt,
     {nullptr, std::nullopt, std::nullopt},
     {"scene.hdr"}},
    {"NegativeNoDataMakesSixteenBitsSigned",
     "NCOLS 2\nNROWS 2\nNBITS 16\nNODATA -1\n",
     8,
     {},
     2,
     2,
     1,
     {16, true, "big-endian", "Int16"},
     {0, 4, 4, std::nullopt},
     std::nullopt,
     {nullptr, std::nullopt, -1},
     {"scene.hdr"}},
    {"FourBitsUnpackedToBytes",
     "NCOLS 4\nNROWS 2\nNBITS 4\n",
     4,
     {},
     4,
     2,
     1,
     {4, false, "big-endian", "Byte"},
     {0, 2, 2, std::nullopt},
     std::nullopt,
     {nullptr, std::nullopt, std::nullopt},
     {"scene.hdr"}},
    {"ThreeBandsBlueFirst",
     "NCOLS 3\nNROWS 2\nNBANDS 3\nBAND_RGB 321\nXLLCORNER 100\nYLLCORNER 200\nCELLSIZE 2\n",
     18,
     {},
     3,
     2,
     3,
     {8, false, "big-endian", "Byte"},
     {0, 3, 9, 321},
     Placement{100, 204, 2, -2},
     {nullptr, std::nullopt, std::nullopt},
     {"scene.hdr"}},
    {"ProjectionLinesOfTheHeader",
     "NCOLS 2\nNROWS 1\nNBITS 8\nProjection UTM\nZone 33\nDatum WGS84\n",
     2,
     {},
     2,
     1,
     1,
     {8, false, "big-endian", "Byte"},
     {0, 2, 2, std::nullopt},
     std::nullopt,
     {"UTM", std::nullopt, std::nullopt},
     {"scene.hdr"}},
};

// GoogleTest finds this overload through the type's namespace and prints the kind's name in place
// of its raw bytes.
void PrintTo(const ImageKind& kind, std::ostream* out) { *out << kind.name; }

class InfoOfImageKind : public ::testing::TestWithParam<ImageKind> {};

TEST_P(InfoOfImageKind, JsonTellsWhatTheHeaderAndSideFilesSay) {
    const ImageKind& kind = GetParam();
    TempDir dir;
    // The samples are all zero: what is checked here comes from the header, the side files and the
    // file's length.
    std::string image = dir.write("scene.bil", Bytes(kind.imageBytes, 0));
    dir.write("scene.hdr", kind.header);
    for (const SideFile& side : kind.sides) {
        dir.write(side.name, side.text);
    }
    JsonValue json = infoJson(image);
    EXPECT_TRUE(json["opened"].boolean);
    EXPECT_EQ(json["columns"].number, kind.columns);
    EXPECT_EQ(json["rows"].number, kind.rows);
    EXPECT_EQ(json["bands"].number, kind.bands);
    EXPECT_EQ(json["sample"]["bits"].number, kind.samples.bits);
    EXPECT_EQ(json["sample"]["signed"].boolean, kind.samples.isSigned);
    EXPECT_EQ(json["sample"]["byteOrder"].string, kind.samples.byteOrder);
    EXPECT_EQ(json["sample"]["dataType"].string, kind.samples.dataType);
    const JsonValue& layout = json["layout"];
    EXPECT_EQ(layout["interleave"].string, "BIL");
    EXPECT_EQ(layout["skipBytes"].number, kind.layout.skipBytes);
    EXPECT_EQ(layout["bandRowBytes"].number, kind.layout.bandRowBytes);
    EXPECT_EQ(layout["totalRowBytes"].number, kind.layout.totalRowBytes);
    // Null and the absence of an order must go together. The next line compares the numbers and
    // relies on a null value's number being 0, so a null order matches value_or(0).
    EXPECT_EQ(layout["bandOrder"].kind == JsonValue::Kind::null, !kind.layout.bandOrder);
    EXPECT_EQ(layout["bandOrder"].number, kind.layout.bandOrder.value_or(0));
    EXPECT_EQ(json["fileSize"]["actual"].number, kind.imageBytes);
    EXPECT_EQ(json["fileSize"]["expected"].number, kind.imageBytes);
    EXPECT_TRUE(json["fileSize"]["agree"].boolean);
    // Stops the test when only one side has a placement, so that the elements below are not read
    // from a null.
    ASSERT_EQ(json["origin"].kind == JsonValue::Kind::null, !kind.placement);
    if (kind.placement) {
        EXPECT_EQ(json["origin"][0].number, kind.placement->originX);
        EXPECT_EQ(json["origin"][1].number, kind.placement->originY);
        EXPECT_EQ(json["pixelSize"][0].number, kind.placement->pixelWidth);
        EXPECT_EQ(json["pixelSize"][1].number, kind.placement->pixelHeight);
    }
    const Reference& reference = kind.reference;
    // A null crsName stands for no spatial reference at all, which has to be null in the JSON and
    // not an object with empty members.
    ASSERT_EQ(json["crs"].kind == JsonValue::Kind::null, reference.crsName == nullptr);
    if (reference.crsName != nullptr) {
        // Without PROJ the name is the one the text gives, and no code is identified.
        const bool proj = writesGeoKeys();
        // The name is compared only when the build has PROJ. Without it the JSON would hold the
        // text's own WGS_1984_UTM_Zone_33N, where the table says WGS 84 / UTM zone 33N.
        EXPECT_TRUE(!proj || json["crs"]["name"].string == reference.crsName) << json["crs"]["name"].string;
        // Zero stands for no code. It is expected without PROJ, and also with PROJ for the
        // header's bare UTM lines, which have no code in the table.
        EXPECT_EQ(json["crs"]["epsg"].number, proj ? reference.epsg.value_or(0) : 0);
        // Expected true where the reference was built from the header's Projection, Zone and Datum
        // lines, and false where a scene.prj gave it.
        EXPECT_EQ(json["crs"]["fromHeader"].boolean, kind.sides.empty() || kind.sides[0].name != "scene.prj");
    }
    EXPECT_EQ(json["noData"].kind == JsonValue::Kind::null, !reference.noData);
    EXPECT_EQ(json["noData"].number, reference.noData.value_or(0));
    std::vector<std::string> sides;
    for (const JsonValue& side : json["sideFiles"].array) {
        sides.push_back(side.string);
    }
    // The table holds bare names while kaspot reports full paths, so each name is put into the
    // test's directory first. Comparing whole vectors also catches a wrong order or an extra file.
    std::vector<std::string> wanted;
    for (const std::string& name : kind.sideNames) {
        wanted.push_back(dir.path(name));
    }
    EXPECT_EQ(sides, wanted);
    expectModuleIdentity(json);
}

INSTANTIATE_TEST_SUITE_P(Kinds, InfoOfImageKind, ::testing::ValuesIn(imageKinds), [](const auto& info) {
    return std::string(info.param.name);
});

TEST(InfoJson, TheModulesAnswersForAOneBandImageWithItsColourTable) {
    TempDir dir;
    WrittenImage image = writeOneBand(dir, "relief", {});
    JsonValue json = infoJson(image.path);
    expectModuleIdentity(json);
    EXPECT_EQ(json["image"].string, image.path);
    EXPECT_TRUE(json["recognised"].boolean);
    EXPECT_TRUE(json["opened"].boolean);
    const JsonValue& tags = json["module"]["tags"];
    EXPECT_EQ(tags["width"].number, image.width);
    EXPECT_EQ(tags["height"].number, image.height);
    EXPECT_EQ(tags["bitsPerSample"].number, 8);
    EXPECT_EQ(tags["photometric"].number, 3);
    EXPECT_EQ(tags["photometricName"].string, "palette");
    EXPECT_EQ(tags["samplesPerPixel"].number, 1);
    // The module's resolutions are single precision and JSON numbers are read as double. Narrowing
    // back to float gives the value that can be compared exactly.
    EXPECT_EQ(static_cast<float>(tags["xResolution"].number), oneBandXResolution);
    EXPECT_EQ(static_cast<float>(tags["yResolution"].number), oneBandYResolution);
    EXPECT_EQ(tags["resolutionUnit"].number, 3);
    EXPECT_EQ(tags["resolutionUnitName"].string, "centimetre");
    const JsonValue& map = tags["colorMap"];
    EXPECT_TRUE(map["used"].boolean);
    EXPECT_FALSE(map["greyRamp"].boolean);
    // The loop below indexes 256 entries, so a shorter table must end the test here.
    ASSERT_EQ(map["colours"].array.size(), 256u);
    for (std::size_t i = 0; i < 256; ++i) {
        // Compares each entry with the colour the image writer's own table has for that index, one
        // component at a time.
        Rgb want = tableColour(static_cast<int>(i));
        const JsonValue& entry = map["colours"][i];
        ASSERT_EQ(entry.array.size(), 3u);
        EXPECT_EQ(entry[0].number, want.red) << "entry " << i;
        EXPECT_EQ(entry[1].number, want.green) << "entry " << i;
        EXPECT_EQ(entry[2].number, want.blue) << "entry " << i;
    }
}

// With no colour table written, entry i of the map should be the grey i, i, i. The green part of
// entry 200 is checked as a sample, and 256 distinct colours rule out repeats.
TEST(InfoJson, OneBandImageWithoutColourTableHasTheGreyRamp) {
    TempDir dir;
    OneBandLayout layout;
    layout.colourTable = false;
    JsonValue json = infoJson(writeOneBand(dir, "plain", layout).path);
    const JsonValue& map = json["module"]["tags"]["colorMap"];
    EXPECT_TRUE(map["greyRamp"].boolean);
    EXPECT_EQ(map["distinctColours"].number, 256);
    EXPECT_EQ(map["colours"][200][1].number, 200);
}

TEST(InfoJson, ThreeBandImage) {
    TempDir dir;
    // Nine columns by two rows, so a swap of width and height would show.
    WrittenImage image = writeThreeBand(dir, "scene", 321, 9, 2);
    JsonValue json = infoJson(image.path);
    const JsonValue& tags = json["module"]["tags"];
    EXPECT_EQ(tags["width"].number, 9);
    EXPECT_EQ(tags["height"].number, 2);
    EXPECT_EQ(tags["photometric"].number, 2);
    EXPECT_EQ(tags["photometricName"].string, "RGB");
    EXPECT_EQ(tags["samplesPerPixel"].number, 3);
    EXPECT_EQ(static_cast<float>(tags["xResolution"].number), threeBandXResolution);
    EXPECT_EQ(static_cast<float>(tags["yResolution"].number), threeBandYResolution);
    EXPECT_EQ(tags["resolutionUnitName"].string, "inch");
    // A three-band image carries its colours in its samples, so the map has to be reported as not
    // in use.
    EXPECT_FALSE(tags["colorMap"]["used"].boolean);
}

// An image the module refuses is still described as far as its header tells, with the reason.
TEST(InfoJson, ARefusedImageShowsWhatItsHeaderSays) {
    TempDir dir;
    // Two bands: recognised by its size, refused by the reader's open.
    std::string twoBands = dir.write("pair.bil", Bytes(16, 0));
    // 4 columns x 2 rows x 2 bands make the 16 bytes written. The size agrees, so the refusal
    // comes at opening, with exit 6 and not 5.
    dir.write("pair.hdr", "NCOLS 4\nNROWS 2\nNBANDS 2\nNODATA 5\n");
    JsonValue refused = infoJson(twoBands, 6);
    EXPECT_TRUE(refused["recognised"].boolean);
    EXPECT_FALSE(refused["opened"].boolean);
    EXPECT_EQ(refused["bands"].number, 2);
    EXPECT_EQ(refused["columns"].number, 4);
    EXPECT_EQ(refused["noData"].number, 5);
    // Tags are the module's answers about an opened image, so the member must be absent. Counting
    // in the object tells an absent member from one that is null.
    EXPECT_EQ(refused["module"].object.count("tags"), 0u);
    EXPECT_NE(refused["error"].string.find("NBANDS 2"), std::string::npos) << refused["error"].string;

    // A file shorter than its header describes: the sizes that disagree.
    std::string shorter = dir.write("short.bil", Bytes(10, 0));
    // 4 columns x 2 bytes x 3 rows make 24 bytes, and the file has 10. Both numbers have to be
    // shown, with exit 5.
    dir.write("short.hdr", "NCOLS 4\nNROWS 3\nNBITS 16\nBYTEORDER I\n");
    JsonValue short_ = infoJson(shorter, 5);
    EXPECT_FALSE(short_["recognised"].boolean);
    EXPECT_EQ(short_["rows"].number, 3);
    EXPECT_EQ(short_["sample"]["dataType"].string, "UInt16");
    EXPECT_EQ(short_["sample"]["byteOrder"].string, "little-endian");
    EXPECT_EQ(short_["fileSize"]["expected"].number, 24);
    EXPECT_EQ(short_["fileSize"]["actual"].number, 10);
    EXPECT_FALSE(short_["fileSize"]["agree"].boolean);
    EXPECT_NE(short_["error"].string.find("is not recognised"), std::string::npos);

    // No NROWS: nothing else taken from the header; negative row sizes: no expected size.
    std::string noRows = dir.write("rowless.bil", Bytes(1000, 0));
    // Without NROWS no size can be worked out, so the expected size is null, even though 1000
    // bytes would divide evenly into rows of 10.
    dir.write("rowless.hdr", "NCOLS 10\nNBITS 8\n");
    JsonValue rowless = infoJson(noRows, 5);
    EXPECT_EQ(rowless["headerProblem"].string, "NCOLS or NROWS is missing");
    EXPECT_EQ(rowless.object.count("bands"), 0u);
    EXPECT_EQ(rowless["fileSize"]["expected"].kind, JsonValue::Kind::null);
    std::string negative = dir.write("negative.bil", Bytes(1000, 0));
    // -10 rows x -100 bytes also make 1000, the file's length, so the sizes agree as a bare
    // product and the run ends in exit 6, not 5. The description must still give no expected size
    // and no agreement.
    dir.write("negative.hdr", "NCOLS 10\nNROWS -10\nTOTALROWBYTES -100\n");
    JsonValue negativeRows = infoJson(negative, 6);
    EXPECT_EQ(negativeRows["fileSize"]["expected"].kind, JsonValue::Kind::null);
    EXPECT_FALSE(negativeRows["fileSize"]["agree"].boolean);

    // Samples laid out band by band: opened, but not read as they are.
    std::string bsq = dir.write("bsq.bil", Bytes(8, 0));
    // The layout is written in small letters and must be reported in capitals. info succeeds here,
    // although convert refuses this layout with exit 7: the image is described, with notRead
    // giving the reason.
    dir.write("bsq.hdr", "NCOLS 4\nNROWS 2\nLAYOUT bsq\n");
    JsonValue bandSequential = infoJson(bsq);
    EXPECT_EQ(bandSequential["layout"]["interleave"].string, "BSQ");
    EXPECT_EQ(bandSequential["sample"]["dataType"].kind, JsonValue::Kind::null);
    EXPECT_NE(bandSequential["sample"]["notRead"].string.find("LAYOUT BSQ"), std::string::npos);
}

#if !defined(_WIN32)
// Side files are named as they are found, whatever their letter case.
TEST(InfoJson, SideFilesKeepTheLetterCaseFound) {
    TempDir dir;
    std::string image = dir.write("Tile.bil", Bytes(8, 0));
    // Stem and extension both differ in case from Tile.bil, so matching only the extension loosely
    // would not find this file.
    dir.write("TILE.HDR", "NCOLS 4\nNROWS 2\n");
    dir.write("tile.Pal", "0 1 2 3\n");
    dir.write("Tile.WLD", "1\n0\n0\n-1\n0.5\n1.5\n");
    JsonValue json = infoJson(image);
    ASSERT_EQ(json["sideFiles"].array.size(), 3u);
    // The order is that of the search, header first, then colour table, then world file, and does
    // not depend on the spelling of the names.
    EXPECT_EQ(json["sideFiles"][0].string, dir.path("TILE.HDR"));
    EXPECT_EQ(json["sideFiles"][1].string, dir.path("tile.Pal"));
    EXPECT_EQ(json["sideFiles"][2].string, dir.path("Tile.WLD"));
}
#endif

// Names and paths pass through as JSON strings whatever bytes they hold.
TEST(InfoJson, EscapesTheImagePath) {
    TempDir dir;
#if defined(_WIN32)
    // Windows names hold no quote, backslash or control character: its paths bring their own backslashes.
    // They are in the system code page (1252 here), and JSON holds them as UTF-8.
    WrittenImage image = writeOneBand(dir, "caf\xe9 & co", {});
    // The byte 0xe9 is é in code page 1252. In UTF-8 the same letter takes the two bytes 0xc3
    // 0xa9, so the expected path differs from the one the file was written under.
    EXPECT_EQ(infoJson(image.path)["image"].string, dir.path("caf\xc3\xa9 & co.bil"));
#else
    // Holds a quote, a backslash, a tab, another control byte and a two-byte UTF-8 letter. The
    // space after \x01 is needed: the c and a of the next word are hex digits and would be drawn
    // into the escape.
    std::string awkward = "quote\" back\\slash\ttab \x01 caf\xc3\xa9";
    WrittenImage image = writeOneBand(dir, awkward, {});
    // The parser undoes the escapes, so the result must be the path byte for byte.
    EXPECT_EQ(infoJson(image.path)["image"].string, image.path);
#endif
}

TEST(InfoJson, WithoutAHeaderTheImageStillHasItsSizeAndTheModuleItsAnswers) {
    TempDir dir;
    std::string image = dir.write("lonely.bil", Bytes(10, 0));
    JsonValue json = infoJson(image, 5);
    expectModuleIdentity(json);
    EXPECT_FALSE(json["recognised"].boolean);
    EXPECT_EQ(json["module"].object.count("tags"), 0u);
    // The problem has to name the header that was looked for, not just say that there is none.
    EXPECT_NE(json["headerProblem"].string.find(dir.path("lonely.hdr")), std::string::npos);
    EXPECT_EQ(json["fileSize"]["actual"].number, 10);
    EXPECT_EQ(json["fileSize"]["expected"].kind, JsonValue::Kind::null);
    // The list stays present but empty when nothing lies beside the image.
    EXPECT_TRUE(json["sideFiles"].array.empty());
}

// Each line of text parsed as one JSON object.
std::vector<JsonValue> jsonLines(const std::string& text) {
    std::vector<JsonValue> objects;
    std::size_t start = 0;
    while (start < text.size()) {
        // With two lines "{}" the first end is 2 and the next start 3; the second end is 5, which
        // makes start 6, the length of the text, and the loop ends.
        std::size_t end = text.find('\n', start);
        EXPECT_NE(end, std::string::npos) << "every object ends its line";
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::optional<JsonValue> json = parseJson(line);
        EXPECT_TRUE(json && json->kind == JsonValue::Kind::object) << "not one JSON object: " << line;
        // A line that does not parse still adds an empty value, so positions in the result keep
        // matching the lines of output.
        objects.push_back(json.value_or(JsonValue{}));
        // An unfinished last line sets start to the end of the text, so the loop stops after
        // reporting it. Adding 1 to npos would wrap to 0 and start over.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return objects;
}

TEST(InfoJsonLines, OneObjectALineForEveryImageAndTheErrorOfEachBadOne) {
    TempDir dir;
    WrittenImage relief = writeOneBand(dir, "tiles/relief", {});
    WrittenImage scene = writeThreeBand(dir, "tiles/scene", 321, 9, 2);
    dir.write("tiles/lonely.bil", Bytes(10, 0));
    // Images found by listing a folder are compared through listedPath, as kaspot writes the
    // folder and the name together, while a path given directly is expected unchanged.
    std::string lonely = listedPath(dir.path("tiles"), "lonely.bil");
    std::string missing = dir.path("gone.bil");
    RunResult run = runKaspot({"info", "--json", dir.path("tiles"), missing});
    // The code for several images of which some failed, here two of four. It replaces the codes 5
    // and 4 that the same failures give for a single image.
    EXPECT_EQ(run.exitCode, 11);

    std::vector<JsonValue> objects = jsonLines(run.out);
    ASSERT_EQ(objects.size(), 4u) << run.out;
    // The folder's images come first, sorted by name: lonely, relief, scene. The path given after
    // the folder follows them.
    EXPECT_EQ(objects[0]["image"].string, lonely);
    EXPECT_EQ(objects[1]["image"].string, listedPath(dir.path("tiles"), "relief.bil"));
    EXPECT_EQ(objects[2]["image"].string, listedPath(dir.path("tiles"), "scene.bil"));
    EXPECT_EQ(objects[3]["image"].string, missing);
    EXPECT_FALSE(objects[0]["recognised"].boolean);
    EXPECT_NE(objects[0]["error"].string.find("is not recognised"), std::string::npos);
    EXPECT_EQ(objects[1]["columns"].number, relief.width);
    EXPECT_EQ(objects[2]["bands"].number, 3);
    // A good image must have no error member at all, not even an empty one.
    EXPECT_EQ(objects[1].object.count("error"), 0u);
    EXPECT_EQ(objects[2].object.count("error"), 0u);
    EXPECT_NE(objects[3]["error"].string.find("cannot open image"), std::string::npos);
    for (const JsonValue& object : objects) {
        expectModuleIdentity(object);
    }
    // The failures go to standard error as well, so they are seen even when the JSON is sent
    // elsewhere.
    EXPECT_NE(run.err.find("kaspot: " + lonely + " is not recognised"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("kaspot: cannot open image " + missing), std::string::npos) << run.err;
}

TEST(InfoJsonLines, EveryImageDescribedIsExitZero) {
    TempDir dir;
    WrittenImage relief = writeOneBand(dir, "relief", {});
    WrittenImage scene = writeThreeBand(dir, "scene", 123);
    RunResult run = runKaspot({"info", "--json", relief.path, scene.path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::vector<JsonValue> objects = jsonLines(run.out);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_TRUE(objects[0]["opened"].boolean);
    EXPECT_TRUE(objects[1]["opened"].boolean);
}

// One image keeps its own exit code; with --json an image that cannot be opened still gives its object.
TEST(InfoJson, AMissingImageGivesItsObjectWithTheError) {
    TempDir dir;
    std::string missing = dir.path("gone.bil");
    // Exit 4 is the code of an image that cannot be opened; the object must still reach standard
    // output for infoJson to parse it.
    JsonValue json = infoJson(missing, 4);
    EXPECT_EQ(json["image"].string, missing);
    EXPECT_FALSE(json["recognised"].boolean);
    EXPECT_NE(json["error"].string.find("cannot open image " + missing), std::string::npos);
}

TEST(InfoText, SeveralImagesABlankLineApartEachFailureWithItsError) {
    TempDir dir;
    WrittenImage relief = writeOneBand(dir, "relief", {});
    std::string lonely = dir.write("lonely.bil", Bytes(10, 0));
    RunResult run = runKaspot({"info", relief.path, lonely});
    EXPECT_EQ(run.exitCode, 11);
    // The first line feed ends the last line of the first block and the second is the blank line.
    // Looking for them together with the second image's heading finds exactly the place where the
    // blocks meet.
    std::size_t gap = run.out.find("\n\nimage:                   " + lonely + "\n");
    ASSERT_NE(gap, std::string::npos) << run.out;
    // Keeps the line feed that ends the first block, while the second block starts after both.
    std::string first = run.out.substr(0, gap + 1);
    std::string second = run.out.substr(gap + 2);
    EXPECT_EQ(first.rfind("image:                   " + relief.path + "\n", 0), 0u) << first;
    EXPECT_NE(first.find("size:                    7 x 5 (columns x rows)\n"), std::string::npos) << first;
    // Only the failed image's block may carry an error line; with a good image beside it, the line
    // shows which of them failed.
    EXPECT_EQ(first.find("error:"), std::string::npos) << first;
    EXPECT_NE(second.find("recognised:              no\n"), std::string::npos) << second;
    EXPECT_NE(second.find("error:                   " + lonely + " is not recognised"), std::string::npos) << second;
    EXPECT_NE(run.err.find("kaspot: " + lonely + " is not recognised"), std::string::npos) << run.err;
}

// The one-image text form is as it was: the failure on standard error only.
TEST(InfoText, OneImageNotRecognisedHasNoErrorLine) {
    TempDir dir;
    std::string lonely = dir.write("lonely.bil", Bytes(10, 0));
    RunResult run = runKaspot({"info", lonely});
    expectOneLineFailure(run, 5, "is not recognised");
    EXPECT_NE(run.out.find("recognised:              no\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("error:"), std::string::npos) << run.out;
}

// Every line of one image's text, the spatial reference as PROJ names it where the build reads it.
TEST(InfoText, TellsTheImageToItsHolder) {
    TempDir dir;
    // 4 columns x 2 bytes x 3 rows give 24 bytes, as the header of the first image kind asks.
    std::string image = dir.write("scene.bil", Bytes(24, 0));
    dir.write("scene.hdr", imageKinds[0].header);
    dir.write("scene.prj", utm33nPrj);
    RunResult run = runKaspot({"info", image});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Without PROJ the name is copied from the text and no code can be given, so the expected line
    // depends on how kaspot was built.
    const std::string crs =
        writesGeoKeys() ? "WGS 84 / UTM zone 33N (EPSG:32633)" : "WGS_1984_UTM_Zone_33N (no EPSG code)";
    // Compares the whole output, so any change of wording, order or column width shows up here.
    // The .stx file of that image kind is not written, hence only two side files.
    EXPECT_EQ(run.out, "image:                   " + image +
                           "\n"
                           "recognised:              yes\n"
                           "opened:                  yes\n"
                           "size:                    4 x 3 (columns x rows)\n"
                           "bands:                   1\n"
                           "sample type:             16-bit signed integer, big-endian (GDAL Int16)\n"
                           "layout:                  BIL, skip 0 bytes, band row 8 bytes, total row 8 bytes\n"
                           "origin:                  500000, 5200060, from the header\n"
                           "pixel size:              30, -30\n"
                           "CRS:                     " +
                           crs +
                           "\n"
                           "no-data:                 -9999\n"
                           "file size:               24 bytes, as the header expects\n"
                           "side files:              scene.hdr, scene.prj\n");
}

TEST(InfoText, TheModulesAnswersOnlyWithModuleDetails) {
    TempDir dir;
    WrittenImage image = writeOneBand(dir, "relief", {});
    // The resolutions are single-precision numbers printed to nine significant digits, which is
    // why 0.001 reads 0.00100000005.
    const char* const moduleLines[] = {
        "module kind 0:           KA Image File Service\n",
        "module kind 1:           KA Image File Reader\n",
        "format name:             GeoSPOT\n",
        "vendor:                  Brimvale\n",
        "extensions:              bil\n",
        "width (256):             7\n",
        "height (257):            5\n",
        "bits per sample (258):   8\n",
        "photometric (262):       3 (palette)\n",
        "samples per pixel (277): 1\n",
        "x resolution (282):      0.00100000005\n",
        "y resolution (283):      0.000500000024\n",
        "resolution unit (296):   3 (centimetre)\n",
        "colour map (320):        256 entries, 256 distinct colours, entry 0 #00ff00, entry 255 #ff00f9\n"};
    RunResult plain = runKaspot({"info", image.path});
    RunResult detailed = runKaspot({"info", "--module-details", image.path});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    ASSERT_EQ(detailed.exitCode, 0) << detailed.err;
    // The detailed form must begin with the plain one unchanged, so the option may only add lines
    // at the end.
    EXPECT_EQ(detailed.out.rfind(plain.out, 0), 0u) << "the details follow the image's own lines";
    for (const char* line : moduleLines) {
        EXPECT_NE(detailed.out.find(line), std::string::npos) << "missing: " << line << "in:\n" << detailed.out;
        // Each line is looked for in both outputs, since finding it in the detailed one alone
        // would not show that the option is what brings it.
        EXPECT_EQ(plain.out.find(line), std::string::npos) << "without --module-details: " << line;
    }
}

TEST(Help, EveryCommandExplainsItselfAndMinusHIsHelp) {
    // The first element spells out its type, from which the braces after it take theirs. It is
    // empty and stands for kaspot without a command.
    for (const std::vector<std::string>& help : {std::vector<std::string>{}, {"info"}, {"convert"}, {"check"}}) {
        std::vector<std::string> longForm = help;
        longForm.push_back("--help");
        RunResult run = runKaspot(longForm);
        // front is valid for the empty entry too, because --help has already been added.
        EXPECT_EQ(run.exitCode, 0) << longForm.front();
        // Help that was asked for is a result, not an error: it goes to standard output with exit
        // 0, and standard error stays empty.
        EXPECT_EQ(run.out.rfind("Usage: kaspot", 0), 0u) << run.out;
        EXPECT_EQ(run.err, "");
        std::vector<std::string> shortForm = help;
        shortForm.push_back("-h");
        EXPECT_EQ(runKaspot(shortForm).out, run.out) << longForm.front();
    }
    EXPECT_EQ(runKaspot({"help"}).out, runKaspot({"--help"}).out);
}

}  // namespace
}  // namespace kaspot::testing
