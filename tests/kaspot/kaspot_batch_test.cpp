// kaspot convert's batch form and standard output, end to end: every good image converted and decoded again,
// every bad one named on standard error while the others go on, the exit code telling whether all were
// converted; outputs that exist kept unless --overwrite; one output name never shared; PNG, PPM and PGM on
// standard output.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "kaspot/support/decoders.h"
#include "kaspot/support/geospot_images.h"
#include "kaspot/support/kaspot_runner.h"
#include "support/temp_dir.h"

namespace kaspot::testing {
namespace {

using kaspotrd::testing::TempDir;

// The exit code of a batch in which at least one image was not converted, whatever the reason; a
// single conversion reports the reason's own code instead.
constexpr int exitSomeFailed = 11;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> found;
    std::istringstream in(text);
    // getline gives no extra empty line after a final newline, so the size of the result is the
    // number of messages and an empty text gives none.
    for (std::string line; std::getline(in, line);) {
        found.push_back(line);
    }
    return found;
}

std::size_t timesIn(const std::string& text, const std::string& part) {
    std::size_t times = 0;
    // The search resumes one character further on, so overlapping occurrences count too: "aa" is
    // found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++times;
    }
    return times;
}

// One line of err gives reason, and it names image once (named times where the output's path is the image's).
void expectReported(const RunResult& run, const std::string& image, const std::string& reason, std::size_t named = 1) {
    std::vector<std::string> found;
    for (const std::string& line : lines(run.err)) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        if (line.rfind("kaspot: ", 0) == 0 && line.find(reason) != std::string::npos) {
            found.push_back(line);
        }
    }
    // The assertion leaves this helper at once, which keeps front() below from being called on an
    // empty list; the calling test goes on.
    ASSERT_EQ(found.size(), 1u) << reason << " in:\n" << run.err;
    EXPECT_EQ(timesIn(found.front(), image), named) << image << " in: " << found.front();
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

void expectPng(const std::string& path, const WrittenImage& image) {
    DecodedImage decoded = decodePng(path);
    // A file that could not be decoded ends the helper here, so the message is the decoder's error
    // and not three misleading mismatches.
    ASSERT_EQ(decoded.error, "") << path;
    EXPECT_EQ(decoded.width, image.width) << path;
    EXPECT_EQ(decoded.height, image.height) << path;
    // For an image with a colour table the samples are indices into it, and the decoded pixels are
    // compared as indices, not as colours.
    EXPECT_EQ(decoded.pixels, image.samples) << path;
}

// No file is left half written: no hidden temporary name in the folder.
void expectNoTemporaries(const std::string& folder) {
    for (const std::string& name : listDirectory(folder)) {
        EXPECT_EQ(name.find(".kaspot-"), std::string::npos) << name;
    }
}

// Four images kaspot converts, three it cannot, and files a folder's listing must leave out.
struct MixedFolder {
    // The images carry the samples their outputs are compared with; the strings below are the
    // paths of the refused ones, spelt as the error lines must spell them.
    WrittenImage relief, scene, capitals, nested;
    std::string headerless, wrongLength, deep;
};

MixedFolder writeMixedFolder(const TempDir& dir) {
    MixedFolder folder;
    folder.relief = writeOneBand(dir, "tiles/relief", {});
    folder.scene = writeThreeBand(dir, "tiles/scene", 321);
    OneBandLayout wide;
    wide.width = 19;
    folder.capitals = writeOneBand(dir, "tiles/wide", wide);
    // Renaming the image to capitals makes the folder listing prove that it ignores letter case.
    // The stored path follows the rename.
    std::filesystem::rename(folder.capitals.path, dir.path("tiles/wide.BIL"));
    folder.capitals.path = dir.path("tiles/wide.BIL");
    folder.nested = writeOneBand(dir, "tiles/deeper/inner", {});  // not converted: no recursion
    // Named as kaspot names what it finds in the folder.
    dir.write("tiles/headerless.bil", Bytes(35, 1));
    folder.headerless = listedPath(dir.path("tiles"), "headerless.bil");
    // 7 columns by 5 rows of one byte make 35 bytes, one more than the file written next.
    dir.write("tiles/short.hdr", "NCOLS 7\nNROWS 5\n");
    dir.write("tiles/short.bil", Bytes(34, 1));
    folder.wrongLength = listedPath(dir.path("tiles"), "short.bil");
    // 4 x 2 pixels of 3 bands at 2 bytes each make exactly 48 bytes, so the length fits and the
    // sample depth is the sole ground for refusal.
    dir.write("tiles/deep.hdr", "NCOLS 4\nNROWS 2\nNBITS 16\nNBANDS 3\n");
    dir.write("tiles/deep.bil", Bytes(48, 1));
    folder.deep = listedPath(dir.path("tiles"), "deep.bil");
    dir.write("tiles/notes.txt", "not an image");
    // Writing a file here makes the output folder exist before kaspot runs, and shows later that
    // other files in it are left alone.
    dir.write("out/placeholder", "");
    return folder;
}

TEST(Batch, AFolderOfGoodAndBadImages) {
    TempDir dir;
    MixedFolder folder = writeMixedFolder(dir);
    // Taken before the run, for the comparison at the end that shows the inputs untouched.
    std::map<std::string, Bytes> inputs = snapshot(dir.path("tiles"));

    RunResult run = runKaspot({"convert", "--to", "png", dir.path("tiles"), dir.path("out")});
    EXPECT_EQ(run.exitCode, exitSomeFailed) << run.err;
    EXPECT_EQ(run.out, "");
    expectPng(dir.path("out/relief.png"), folder.relief);
    expectPng(dir.path("out/scene.png"), folder.scene);
    expectPng(dir.path("out/wide.png"), folder.capitals);
    expectReported(run, folder.headerless, "does not exist");
    expectReported(run, folder.wrongLength, "does not describe a file of 34 bytes");
    expectReported(run, folder.deep, "three bands of 8-bit samples only");
    // The image in the subfolder and the text file appear in neither count, since the listing
    // never offered them.
    EXPECT_EQ(lines(run.err).back(), "kaspot: 3 converted, 3 not (each named above)");
    // Three refusals and the summary; a fourth refusal or a stray warning would raise the count.
    EXPECT_EQ(lines(run.err).size(), 4u) << run.err;
    // The exact list also rules out an output for a refused image, one for the nested image, and a
    // leftover temporary file.
    EXPECT_EQ(listDirectory(dir.path("out")),
              (std::vector<std::string>{"placeholder", "relief.png", "scene.png", "wide.png"}));
    EXPECT_EQ(snapshot(dir.path("tiles")), inputs) << "the inputs are unchanged";
}

// Each kind of message a conversion can end with names the image once in a batch's line, wherever the message
// puts its name: first, after it a colon, or within the sentence.
TEST(Batch, EachLineNamesItsImageOnce) {
    struct Refused {
        const char* name;
        const char* header;
        std::size_t bytes;
        const char* reason;
    };
    // The first three files have the length their headers ask for, such as 2 x 1 x 2 = 4 bytes for
    // the signed one, so each fails for its own reason and not for its size. The last one needs 35
    // bytes and has 4.
    const Refused refused[] = {
        {"signed", "NCOLS 2\nNROWS 1\nNBITS 16\nPIXELTYPE SIGNEDINT\n", 4, "which PNG cannot hold"},
        {"no_data_word", "NCOLS 2\nNROWS 1\nNBITS 16\nNODATA abc\n", 4, "which is no plain number"},
        {"band_sequential", "NCOLS 2\nNROWS 1\nNBANDS 3\nLAYOUT BSQ\n", 6, ": LAYOUT BSQ lays its samples out"},
        {"wrong_length", "NCOLS 7\nNROWS 5\n", 4, "does not describe a file of 4 bytes"},
    };
    TempDir dir;
    WrittenImage palette = writeOneBand(dir, "in/palette", {});
    for (const Refused& image : refused) {
        dir.write(std::string("in/") + image.name + ".hdr", image.header);
        dir.write(std::string("in/") + image.name + ".bil", Bytes(image.bytes, 1));
    }
    // With this file in place and no --overwrite, the otherwise convertible palette image becomes
    // the fifth refusal.
    dir.write("out/palette.png", "an earlier picture");
    RunResult run = runKaspot({"convert", "--to", "png", dir.path("in"), dir.path("out")});
    EXPECT_EQ(run.exitCode, exitSomeFailed);
    for (const Refused& image : refused) {
        expectReported(run, listedPath(dir.path("in"), std::string(image.name) + ".bil"), image.reason);
    }
    expectReported(run, listedPath(dir.path("in"), "palette.bil"), "exists already");

    // --overwrite takes away the earlier reason, that the output exists, so the refusal must come
    // from stretching an image with a colour table.
    RunResult stretched =
        runKaspot({"convert", "--to", "png", "--stretch", "--overwrite", palette.path, dir.path("out")});
    EXPECT_EQ(stretched.exitCode, exitSomeFailed);
    // The image was named directly here, so the message has the path as given instead of the one a
    // folder listing builds.
    expectReported(stretched, palette.path, "has a colour table, whose colours it would lose");
}

TEST(Batch, ImagesNamedOneByOneBesideAFolder) {
    TempDir dir;
    WrittenImage relief = writeOneBand(dir, "a/relief", {});
    WrittenImage scene = writeThreeBand(dir, "b/scene", 123);
    WrittenImage lone = writeThreeBand(dir, "c/lone", 321, 3, 9);
    dir.write("out/placeholder", "");
    // The missing file stands between good operands, so the images after it prove that the batch
    // goes on. The call also tries --to=png in one word and folders with a trailing slash.
    RunResult run = runKaspot({"convert", "--to=png", "--jobs", "2", relief.path, dir.path("missing.bil"),
                               dir.path("c/"), scene.path, dir.path("out/")});
    EXPECT_EQ(run.exitCode, exitSomeFailed);
    expectReported(run, dir.path("missing.bil"), "cannot open image");
    expectPng(dir.path("out/relief.png"), relief);
    expectPng(dir.path("out/scene.png"), scene);
    expectPng(dir.path("out/lone.png"), lone);
}

TEST(Batch, AllConvertedIsExitZeroAndSilent) {
    TempDir dir;
    WrittenImage relief = writeOneBand(dir, "in/relief", {});
    WrittenImage scene = writeThreeBand(dir, "in/scene", 321);
    dir.write("out/placeholder", "");
    RunResult run = runKaspot({"convert", "--to", "tif", dir.path("in"), dir.path("out")});
    // The run's own messages are shown when it fails, and the decoding below is skipped because
    // there may be nothing to decode.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(decodeTiff(dir.path("out/relief.tif")).pixels, relief.samples);
    EXPECT_EQ(decodeTiff(dir.path("out/scene.tif")).pixels, scene.samples);
    // Names are checked after a successful run too, since a temporary file that was copied instead
    // of renamed would remain.
    expectNoTemporaries(dir.path("out"));
}

TEST(Batch, AnExistingOutputIsKeptUnlessOverwriteIsGiven) {
    TempDir dir;
    WrittenImage relief = writeOneBand(dir, "in/relief", {});
    WrittenImage scene = writeThreeBand(dir, "in/scene", 321);
    // The content is plain text, not a picture, so the two outcomes cannot be confused: kept means
    // these exact bytes, replaced means a file that decodes.
    std::string earlier = dir.write("out/relief.png", "the earlier picture");

    RunResult kept = runKaspot({"convert", "--to", "png", relief.path, scene.path, dir.path("out")});
    EXPECT_EQ(kept.exitCode, exitSomeFailed);
    expectReported(kept, relief.path, "exists already (--overwrite replaces it)");
    EXPECT_EQ(readBytes(earlier), bytesOf("the earlier picture"));
    // The refusal of one output must not stop the other image.
    expectPng(dir.path("out/scene.png"), scene);

    // The same operands again with --overwrite: scene.png exists by now as well, so both outputs
    // are replaced.
    RunResult replaced = runKaspot({"convert", "--to", "png", "--overwrite", relief.path, scene.path, dir.path("out")});
    ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
    expectPng(earlier, relief);
}

TEST(Batch, TwoImagesOfOneNameDoNotShareAnOutput) {
    TempDir dir;
    WrittenImage first = writeOneBand(dir, "north/tile", {});
    WrittenImage second = writeThreeBand(dir, "south/tile", 321);
    dir.write("out/placeholder", "");
    RunResult run = runKaspot({"convert", "--to", "png", first.path, second.path, dir.path("out")});
    EXPECT_EQ(run.exitCode, exitSomeFailed);
    // The order of the operands decides who keeps the name: the first image gets tile.png and the
    // second is told whose output it is.
    expectReported(run, second.path, "is the output of " + first.path + " already");
    // A second complaint, that tile.png exists already, would make three lines.
    EXPECT_EQ(lines(run.err).size(), 2u) << "the second image's line and the summary only:\n" << run.err;
    expectPng(dir.path("out/tile.png"), first);
}

TEST(Batch, OneImageNamedTwiceIsConvertedOnce) {
    TempDir dir;
    WrittenImage relief = writeOneBand(dir, "in/relief", {});
    dir.write("out/placeholder", "");
    // The image is reached once by its own path and once through its folder. That is a repeat and
    // not a clash of names, so the run succeeds without a message.
    RunResult run = runKaspot({"convert", "--to", "pgm", relief.path, dir.path("in"), dir.path("out")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(decodeNetpbm(dir.path("out/relief.pgm")).pixels, relief.samples);
}

// An image whose output would be the image itself is refused, as in the one-image form.
TEST(Batch, AnOutputThatIsTheImageIsRefused) {
    TempDir dir;
    WrittenImage image = writeOneBand(dir, "in/odd", {});
    // The base name odd with the extension ppm, written into the same folder, leads back to the
    // input itself.
    std::filesystem::rename(image.path, dir.path("in/odd.ppm"));
    std::map<std::string, Bytes> before = snapshot(dir.path("in"));
    // --overwrite is given so that the refusal cannot be the ordinary one for an existing output.
    RunResult run = runKaspot({"convert", "--to", "ppm", "--overwrite", dir.path("in/odd.ppm"), dir.path("in")});
    EXPECT_EQ(run.exitCode, exitSomeFailed);
    // The output's path is the folder's joined with the platform's separator, which may spell it otherwise.
    const std::string output = (std::filesystem::path(dir.path("in")) / "odd.ppm").string();
    const std::string refusal = "refusing to write " + output + ": it is " + dir.path("in/odd.ppm");
    // The refusal holds the image's path twice if the joined path is spelt the same, and once if
    // the separator differs. Counting it in the expected text covers both, and a further mention
    // added by the batch would fail.
    expectReported(run, dir.path("in/odd.ppm"), refusal, timesIn(refusal, dir.path("in/odd.ppm")));
    // Equal snapshots show that the image was not truncated before the refusal.
    EXPECT_EQ(snapshot(dir.path("in")), before);
}

TEST(Batch, AFolderWithoutImagesIsNamed) {
    TempDir dir;
    WrittenImage relief = writeOneBand(dir, "in/relief", {});
    dir.write("empty/readme.txt", "no images here");
    dir.write("out/placeholder", "");
    RunResult run = runKaspot({"convert", "--to", "png", dir.path("empty"), relief.path, dir.path("out")});
    EXPECT_EQ(run.exitCode, exitSomeFailed);
    // The folder counts as a failure of its own, although the one image named was converted.
    expectReported(run, dir.path("empty"), "holds no .bil image");
    expectPng(dir.path("out/relief.png"), relief);
}

// Many images on every worker: each output holds its own image's pixels, none is lost or mixed up.
TEST(Batch, ManyImagesAtOnce) {
    TempDir dir;
    std::vector<WrittenImage> images;
    for (std::uint32_t i = 0; i < 48; ++i) {
        OneBandLayout layout;
        // Widths run from 5 to 52 without a repeat, so two swapped outputs differ in width at
        // least. Heights cycle through 3 to 7, and even numbers have a colour table: tile 7 is 12
        // x 5 without one.
        layout.width = 5 + i;
        layout.height = 3 + i % 5;
        layout.colourTable = i % 2 == 0;
        images.push_back(writeOneBand(dir, "many/tile" + std::to_string(i), layout));
    }
    dir.write("out/placeholder", "");
    // PGM suits both kinds of image here, as it holds the samples of one band whether or not they
    // index a colour table.
    RunResult run = runKaspot({"convert", "--to", "pgm", "--jobs", "8", dir.path("many"), dir.path("out")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (std::uint32_t i = 0; i < images.size(); ++i) {
        DecodedImage decoded = decodeNetpbm(dir.path("out/tile" + std::to_string(i) + ".pgm"));
        ASSERT_EQ(decoded.error, "") << i;
        EXPECT_EQ(decoded.width, images[i].width) << i;
        EXPECT_EQ(decoded.pixels, images[i].samples) << i;
    }
    // The one extra entry is the placeholder.
    EXPECT_EQ(listDirectory(dir.path("out")).size(), images.size() + 1);
    expectNoTemporaries(dir.path("out"));
}

struct StandardOutputCase {
    const char* name;
    bool oneBand;
    // Used both as the value of --to and as the extension of the copy that is decoded.
    const char* to;
    // Takes the path of a file, so the captured output has to be written to disk before it can be
    // decoded.
    DecodedImage (*decode)(const std::string&);
    bool expandPalette;  // PPM of one band: the colour table applied
};

// GoogleTest finds this by the argument's namespace and prints the case's name in failures;
// otherwise it would dump the struct's bytes.
void PrintTo(const StandardOutputCase& c, std::ostream* out) { *out << c.name; }

class StandardOutputTest : public ::testing::TestWithParam<StandardOutputCase> {};

TEST_P(StandardOutputTest, WritesTheImageAndNothingElse) {
    const StandardOutputCase& c = GetParam();
    TempDir dir;
    WrittenImage image = c.oneBand ? writeOneBand(dir, "relief", {}) : writeThreeBand(dir, "scene", 321);
    std::map<std::string, Bytes> before = snapshot(dir.path(""));

    // The name - has no extension to tell the format, so --to has to give it.
    RunResult run = runKaspot({"convert", image.path, "-", "--to", c.to});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // This comparison has to come before the copy is written below, which adds a file to the same
    // folder.
    EXPECT_EQ(snapshot(dir.path("")), before) << "no file written";

    // Stray text on standard output would be part of these bytes and would spoil the decoding or
    // the pixels.
    DecodedImage decoded = c.decode(dir.write(std::string("copy.") + c.to, run.outBytes));
    ASSERT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.width, image.width);
    EXPECT_EQ(decoded.height, image.height);
    Bytes want = image.samples;
    if (c.expandPalette) {
        want.clear();
        // PPM has no palette, so each index becomes three bytes in the order red, green, blue, and
        // the expected data grows to three times its length.
        for (std::uint8_t index : image.samples) {
            Rgb colour = tableColour(index);
            want.insert(want.end(), {colour.red, colour.green, colour.blue});
        }
    }
    EXPECT_EQ(decoded.pixels, want);
}

INSTANTIATE_TEST_SUITE_P(Formats, StandardOutputTest,
                         ::testing::Values(StandardOutputCase{"OneBandPng", true, "png", decodePng, false},
                                           StandardOutputCase{"ThreeBandPng", false, "png", decodePng, false},
                                           StandardOutputCase{"OneBandPpm", true, "ppm", decodeNetpbm, true},
                                           StandardOutputCase{"ThreeBandPpm", false, "ppm", decodeNetpbm, false},
                                           StandardOutputCase{"OneBandPgm", true, "pgm", decodeNetpbm, false}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and each must be unique within the suite.
                             return std::string(info.param.name);
                         });

TEST(StandardOutput, AFailureWritesNothingThere) {
    TempDir dir;
    // The image has no header beside it, so it is refused before there are pixels to write.
    std::string image = dir.write("bare.bil", Bytes(35, 1));
    RunResult run = runKaspot({"convert", "--to", "png", image, "-"});
    // One image written to standard output is not a batch even with --to, so the code is 5, for an
    // image not recognised, and not 11.
    expectOneLineFailure(run, 5, "not recognised");
    // A program reading from the pipe gets no bytes at all, not the beginning of a picture.
    EXPECT_EQ(run.outBytes, "");
}

}  // namespace
}  // namespace kaspot::testing
