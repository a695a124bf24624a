// kaspot info, end to end: the JSON parsed and every answer checked against the fixture; the text form; --help.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "kaspot/support/geospot_images.h"
#include "kaspot/support/json_value.h"
#include "kaspot/support/kaspot_runner.h"
#include "support/temp_dir.h"

namespace kaspot::testing {
namespace {

using kaspotrd::testing::TempDir;

JsonValue infoJson(const std::string& image, int wantExit = 0) {
    RunResult run = runKaspot({"info", "--json", image});
    EXPECT_EQ(run.exitCode, wantExit) << run.err;
    std::optional<JsonValue> json = parseJson(run.out);
    EXPECT_TRUE(json.has_value()) << "not JSON: " << run.out;
    return json.value_or(JsonValue{});
}

void expectModuleIdentity(const JsonValue& json) {
    EXPECT_EQ(json["module"]["kind0"].string, "KA Image File Service");
    EXPECT_EQ(json["module"]["kind1"].string, "KA Image File Reader");
    EXPECT_EQ(json["format"]["name"].string, "GeoSPOT");
    EXPECT_EQ(json["format"]["title"].string, "GeoSPOT");
    EXPECT_EQ(json["format"]["vendor"].string, "Brimvale");
    ASSERT_EQ(json["format"]["extensions"].array.size(), 1u);
    EXPECT_EQ(json["format"]["extensions"][0].string, "bil");
    EXPECT_NE(json["format"]["legalNotice"].string.find("Brimvale"), std::string::npos);
}

TEST(InfoJson, OneBandImageWithItsColourTable) {
    TempDir dir;
    WrittenImage image = writeOneBand(dir, "relief", {});
    JsonValue json = infoJson(image.path);
    expectModuleIdentity(json);
    EXPECT_EQ(json["image"].string, image.path);
    EXPECT_TRUE(json["recognised"].boolean);
    EXPECT_TRUE(json["opened"].boolean);
    const JsonValue& tags = json["tags"];
    EXPECT_EQ(tags["width"].number, image.width);
    EXPECT_EQ(tags["height"].number, image.height);
    EXPECT_EQ(tags["bitsPerSample"].number, 8);
    EXPECT_EQ(tags["photometric"].number, 3);
    EXPECT_EQ(tags["photometricName"].string, "palette");
    EXPECT_EQ(tags["samplesPerPixel"].number, 1);
    EXPECT_EQ(static_cast<float>(tags["xResolution"].number), oneBandXResolution);
    EXPECT_EQ(static_cast<float>(tags["yResolution"].number), oneBandYResolution);
    EXPECT_EQ(tags["resolutionUnit"].number, 3);
    EXPECT_EQ(tags["resolutionUnitName"].string, "centimetre");
    const JsonValue& map = tags["colorMap"];
    EXPECT_TRUE(map["used"].boolean);
    EXPECT_FALSE(map["greyRamp"].boolean);
    ASSERT_EQ(map["colours"].array.size(), 256u);
    for (std::size_t i = 0; i < 256; ++i) {
        Rgb want = tableColour(static_cast<int>(i));
        const JsonValue& entry = map["colours"][i];
        ASSERT_EQ(entry.array.size(), 3u);
        EXPECT_EQ(entry[0].number, want.red) << "entry " << i;
        EXPECT_EQ(entry[1].number, want.green) << "entry " << i;
        EXPECT_EQ(entry[2].number, want.blue) << "entry " << i;
    }
}

TEST(InfoJson, OneBandImageWithoutColourTableHasTheGreyRamp) {
    TempDir dir;
    OneBandLayout layout;
    layout.colourTable = false;
    JsonValue json = infoJson(writeOneBand(dir, "plain", layout).path);
    const JsonValue& map = json["tags"]["colorMap"];
    EXPECT_TRUE(map["greyRamp"].boolean);
    EXPECT_EQ(map["distinctColours"].number, 256);
    EXPECT_EQ(map["colours"][200][1].number, 200);
}

TEST(InfoJson, ThreeBandImage) {
    TempDir dir;
    WrittenImage image = writeThreeBand(dir, "scene", 321, 9, 2);
    JsonValue json = infoJson(image.path);
    const JsonValue& tags = json["tags"];
    EXPECT_EQ(tags["width"].number, 9);
    EXPECT_EQ(tags["height"].number, 2);
    EXPECT_EQ(tags["photometric"].number, 2);
    EXPECT_EQ(tags["photometricName"].string, "RGB");
    EXPECT_EQ(tags["samplesPerPixel"].number, 3);
    EXPECT_EQ(static_cast<float>(tags["xResolution"].number), threeBandXResolution);
    EXPECT_EQ(static_cast<float>(tags["yResolution"].number), threeBandYResolution);
    EXPECT_EQ(tags["resolutionUnitName"].string, "inch");
    EXPECT_FALSE(tags["colorMap"]["used"].boolean);
}

// Names and paths pass through as JSON strings whatever bytes they hold.
TEST(InfoJson, EscapesTheImagePath) {
    TempDir dir;
#if defined(_WIN32)
    // Windows names hold no quote, backslash or control character: its paths bring their own backslashes.
    // They are in the system code page (1252 here), and JSON holds them as UTF-8.
    WrittenImage image = writeOneBand(dir, "caf\xe9 & co", {});
    EXPECT_EQ(infoJson(image.path)["image"].string, dir.path("caf\xc3\xa9 & co.bil"));
#else
    std::string awkward = "quote\" back\\slash\ttab \x01 caf\xc3\xa9";
    WrittenImage image = writeOneBand(dir, awkward, {});
    EXPECT_EQ(infoJson(image.path)["image"].string, image.path);
#endif
}

TEST(InfoJson, NotRecognisedStillDescribesTheModule) {
    TempDir dir;
    std::string image = dir.write("lonely.bil", Bytes(10, 0));
    JsonValue json = infoJson(image, 5);
    expectModuleIdentity(json);
    EXPECT_FALSE(json["recognised"].boolean);
    EXPECT_EQ(json.object.count("tags"), 0u);
}

// Each line of text parsed as one JSON object.
std::vector<JsonValue> jsonLines(const std::string& text) {
    std::vector<JsonValue> objects;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        EXPECT_NE(end, std::string::npos) << "every object ends its line";
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::optional<JsonValue> json = parseJson(line);
        EXPECT_TRUE(json && json->kind == JsonValue::Kind::object) << "not one JSON object: " << line;
        objects.push_back(json.value_or(JsonValue{}));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return objects;
}

TEST(InfoJsonLines, OneObjectALineForEveryImageAndTheErrorOfEachBadOne) {
    TempDir dir;
    WrittenImage relief = writeOneBand(dir, "tiles/relief", {});
    WrittenImage scene = writeThreeBand(dir, "tiles/scene", 321, 9, 2);
    dir.write("tiles/lonely.bil", Bytes(10, 0));
    std::string lonely = listedPath(dir.path("tiles"), "lonely.bil");
    std::string missing = dir.path("gone.bil");
    RunResult run = runKaspot({"info", "--json", dir.path("tiles"), missing});
    EXPECT_EQ(run.exitCode, 11);

    std::vector<JsonValue> objects = jsonLines(run.out);
    ASSERT_EQ(objects.size(), 4u) << run.out;
    EXPECT_EQ(objects[0]["image"].string, lonely);
    EXPECT_EQ(objects[1]["image"].string, listedPath(dir.path("tiles"), "relief.bil"));
    EXPECT_EQ(objects[2]["image"].string, listedPath(dir.path("tiles"), "scene.bil"));
    EXPECT_EQ(objects[3]["image"].string, missing);
    EXPECT_FALSE(objects[0]["recognised"].boolean);
    EXPECT_NE(objects[0]["error"].string.find("is not recognised"), std::string::npos);
    EXPECT_EQ(objects[1]["tags"]["width"].number, relief.width);
    EXPECT_EQ(objects[2]["tags"]["samplesPerPixel"].number, 3);
    EXPECT_EQ(objects[1].object.count("error"), 0u);
    EXPECT_EQ(objects[2].object.count("error"), 0u);
    EXPECT_NE(objects[3]["error"].string.find("cannot open image"), std::string::npos);
    for (const JsonValue& object : objects) {
        expectModuleIdentity(object);
    }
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
    std::size_t gap = run.out.find("\n\nimage:                   " + lonely + "\n");
    ASSERT_NE(gap, std::string::npos) << run.out;
    std::string first = run.out.substr(0, gap + 1);
    std::string second = run.out.substr(gap + 2);
    EXPECT_EQ(first.rfind("image:                   " + relief.path + "\n", 0), 0u) << first;
    EXPECT_NE(first.find("width (256):             7\n"), std::string::npos) << first;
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

TEST(InfoText, NamesEveryAnswer) {
    TempDir dir;
    WrittenImage image = writeOneBand(dir, "relief", {});
    RunResult run = runKaspot({"info", image.path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (const char* line :
         {"module kind 0:           KA Image File Service\n", "module kind 1:           KA Image File Reader\n",
          "format name:             GeoSPOT\n", "vendor:                  Brimvale\n", "extensions:              bil\n",
          "recognised:              yes\n", "width (256):             7\n", "height (257):            5\n",
          "bits per sample (258):   8\n", "photometric (262):       3 (palette)\n", "samples per pixel (277): 1\n",
          "x resolution (282):      0.00100000005\n", "y resolution (283):      0.000500000024\n",
          "resolution unit (296):   3 (centimetre)\n",
          "colour map (320):        256 entries, 256 distinct colours, entry 0 #00ff00, "
          "entry 255 #ff00f9\n"}) {
        EXPECT_NE(run.out.find(line), std::string::npos) << "missing: " << line << "in:\n" << run.out;
    }
}

TEST(Help, EveryCommandExplainsItselfAndMinusHIsHelp) {
    for (const std::vector<std::string>& help : {std::vector<std::string>{}, {"info"}, {"convert"}}) {
        std::vector<std::string> longForm = help;
        longForm.push_back("--help");
        RunResult run = runKaspot(longForm);
        EXPECT_EQ(run.exitCode, 0) << longForm.front();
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
