// kaspot's command lines, parsed in the test's own process: the values each option takes, what is an operand,
// and every usage error's exact message.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/convert_options.h"
#include "cli/info_options.h"
#include "cli/option_parser.h"
#include "system/exit_error.h"

namespace kaspot::testing {
namespace {

// The message of the usage error parse gives for arguments; "parsed" when there is none, and the exit code
// when the error is not a usage error.
template <typename Parse>
std::string usageProblem(Parse parse, const Arguments& arguments) {
    try {
        parse(arguments);
    } catch (const ExitError& error) {
        return error.code() == exitUsage ? error.what() : "exit " + std::to_string(error.code()) + ": " + error.what();
    }
    return "parsed";
}

std::string joined(const Arguments& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        text += (text.empty() ? "'" : " '") + argument + "'";
    }
    return text;
}

struct UsageErrorCase {
    Arguments arguments;
    const char* problem;  // the message before " (see 'kaspot COMMAND --help')"
};

const UsageErrorCase infoErrors[] = {
    {{}, "no image given"},
    {{"--json"}, "no image given"},
    {{"--colour", "x.bil"}, "unknown option --colour"},
    {{"-x", "x.bil"}, "unknown option -x"},
    // An option without a value does not take one after '='.
    {{"--json=1", "x.bil"}, "unknown option --json=1"},
    {{"--help=1"}, "unknown option --help=1"},
    {{"-h=1"}, "unknown option -h=1"},
    {{"x.bil", "--module"}, "option --module needs a value"},
    // --help does not end the parsing: what follows it is still checked.
    {{"--help", "--bogus"}, "unknown option --bogus"},
};

const UsageErrorCase convertErrors[] = {
    {{}, "an image and an output are needed"},
    {{"a.bil"}, "an image and an output are needed"},
    {{"--to", "png", "a.bil"}, "an image and an output are needed"},
    {{"a.bil", "b.bil", "out"}, "several images need --to FORMAT and an output folder"},
    {{"a.bil", "-"}, "writing to standard output (-) needs --to png, ppm or pgm"},
    {{"--to", "png", "a.bil", "b.bil", "-"}, "one image only goes to standard output (-)"},
    {{"--to", "tif", "a.bil", "-"},
     "TIFF cannot go to standard output: libtiff goes back in its output to finish the file; write it to a file "
     "or a folder"},
    {{"--bogus", "a.bil", "b.png"}, "unknown option --bogus"},
    {{"--fast=1", "a.bil", "b.png"}, "unknown option --fast=1"},
    {{"--overwrite=yes", "a.bil", "b.png"}, "unknown option --overwrite=yes"},
    {{"a.bil", "b.png", "--module"}, "option --module needs a value"},
    {{"a.bil", "b.png", "--level"}, "option --level needs a value"},
    {{"--to"}, "option --to needs a value"},
    {{"--progress=bar", "a.bil", "b.png"}, "--progress takes line or json, not bar"},
    {{"--to", "jpg", "a.bil", "out"}, "--to takes png, tif, tiff, ppm or pgm, not jpg"},
    {{"--to=a.png", "a.bil", "out"}, "--to takes png, tif, tiff, ppm or pgm, not a.png"},
    {{"--to", ".png", "a.bil", "out"}, "--to takes png, tif, tiff, ppm or pgm, not .png"},
    {{"--to=", "a.bil", "out"}, "--to takes png, tif, tiff, ppm or pgm, not "},
    {{"--jobs", "0", "--to", "png", "a.bil", "out"}, "--jobs takes a number from 1 to 32, not 0"},
    {{"--jobs=33", "--to", "png", "a.bil", "out"}, "--jobs takes a number from 1 to 32, not 33"},
    {{"--jobs", "1a", "--to", "png", "a.bil", "out"}, "--jobs takes a number from 1 to 32, not 1a"},
    {{"--jobs", "100", "--to", "png", "a.bil", "out"}, "--jobs takes a number from 1 to 32, not 100"},
    {{"--jobs=", "--to", "png", "a.bil", "out"}, "--jobs takes a number from 1 to 32, not "},
    // --jobs reads no more digits than 32 has, leading zeros or not.
    {{"--jobs", "007", "--to", "png", "a.bil", "out"}, "--jobs takes a number from 1 to 32, not 007"},
    {{"--level", "0", "a.bil", "b.png"}, "option --level takes a whole number from 1 to 9, not '0'"},
    {{"--level", "10", "a.bil", "b.png"}, "option --level takes a whole number from 1 to 9, not '10'"},
    {{"--level=9x", "a.bil", "b.png"}, "option --level takes a whole number from 1 to 9, not '9x'"},
    {{"--level", "+5", "a.bil", "b.png"}, "option --level takes a whole number from 1 to 9, not '+5'"},
    {{"--threads=0", "a.bil", "b.png"}, "option --threads takes a whole number from 1 to 256, not '0'"},
    {{"--threads", "257", "a.bil", "b.png"}, "option --threads takes a whole number from 1 to 256, not '257'"},
    {{"--threads", "-4", "a.bil", "b.png"}, "option --threads takes a whole number from 1 to 256, not '-4'"},
    {{"--threads=", "a.bil", "b.png"}, "option --threads takes a whole number from 1 to 256, not ''"},
    // Ten digits are refused before they are read as a number, which would not fit.
    {{"--threads", "4294967297", "a.bil", "b.png"},
     "option --threads takes a whole number from 1 to 256, not '4294967297'"},
    {{"--window", "1,2,3", "a.bil", "b.png"},
     "--window takes X,Y,WIDTH,HEIGHT, four whole numbers with WIDTH and HEIGHT from 1, not 1,2,3"},
    {{"--window=1,2,3,4,5", "a.bil", "b.png"},
     "--window takes X,Y,WIDTH,HEIGHT, four whole numbers with WIDTH and HEIGHT from 1, not 1,2,3,4,5"},
    {{"--window", "0,0,0,4", "a.bil", "b.png"},
     "--window takes X,Y,WIDTH,HEIGHT, four whole numbers with WIDTH and HEIGHT from 1, not 0,0,0,4"},
    {{"--window", "-1,0,2,2", "a.bil", "b.png"},
     "--window takes X,Y,WIDTH,HEIGHT, four whole numbers with WIDTH and HEIGHT from 1, not -1,0,2,2"},
    {{"--window", "0,,2,2", "a.bil", "b.png"},
     "--window takes X,Y,WIDTH,HEIGHT, four whole numbers with WIDTH and HEIGHT from 1, not 0,,2,2"},
    {{"--window", "4294967296,0,2,2", "a.bil", "b.png"},
     "--window takes X,Y,WIDTH,HEIGHT, four whole numbers with WIDTH and HEIGHT from 1, not 4294967296,0,2,2"},
    {{"--size", "0", "a.bil", "b.png"},
     "--size takes WIDTH or WIDTHxHEIGHT, whole numbers from 1 to 2147483647, not 0"},
    {{"--size=10x", "a.bil", "b.png"},
     "--size takes WIDTH or WIDTHxHEIGHT, whole numbers from 1 to 2147483647, not 10x"},
    {{"--size", "10x20x30", "a.bil", "b.png"},
     "--size takes WIDTH or WIDTHxHEIGHT, whole numbers from 1 to 2147483647, not 10x20x30"},
    {{"--size", "10X20", "a.bil", "b.png"},
     "--size takes WIDTH or WIDTHxHEIGHT, whole numbers from 1 to 2147483647, not 10X20"},
    {{"--size", "2147483648", "a.bil", "b.png"},
     "--size takes WIDTH or WIDTHxHEIGHT, whole numbers from 1 to 2147483647, not 2147483648"},
    // The first problem on the line is the one told; --help does not stop the parsing.
    {{"--jobs", "0", "--bogus", "a.bil", "out"}, "--jobs takes a number from 1 to 32, not 0"},
    {{"--bogus", "--jobs", "0", "a.bil", "out"}, "unknown option --bogus"},
    {{"--help", "--level", "0"}, "option --level takes a whole number from 1 to 9, not '0'"},
};

TEST(OptionParsing, EveryUsageErrorOfInfoSaysWhatIsWrong) {
    for (const UsageErrorCase& c : infoErrors) {
        EXPECT_EQ(usageProblem(parseInfoOptions, c.arguments), std::string(c.problem) + " (see 'kaspot info --help')")
            << "arguments " << joined(c.arguments);
    }
}

TEST(OptionParsing, EveryUsageErrorOfConvertSaysWhatIsWrong) {
    for (const UsageErrorCase& c : convertErrors) {
        EXPECT_EQ(usageProblem(parseConvertOptions, c.arguments),
                  std::string(c.problem) + " (see 'kaspot convert --help')")
            << "arguments " << joined(c.arguments);
    }
}

// What the compression options and the batch options set, with a value attached or apart.
struct ConvertValueCase {
    Arguments options;  // before "a.bil" and the output
    int level;
    unsigned threads;  // 0: not chosen
    bool tiffDeflate;
    unsigned jobs;  // 0: not chosen
};

const ConvertValueCase convertValues[] = {
    {{}, 6, 0, true, 0},
    {{"--level", "1"}, 1, 0, true, 0},
    {{"--level=9"}, 9, 0, true, 0},
    {{"--fast"}, 1, 0, true, 0},
    {{"--best"}, 9, 0, true, 0},
    // The last of the level options counts.
    {{"--fast", "--best"}, 9, 0, true, 0},
    {{"--best", "--level", "3"}, 3, 0, true, 0},
    {{"--uncompressed"}, 6, 0, false, 0},
    {{"--threads", "1"}, 6, 1, true, 0},
    {{"--threads=256"}, 6, 256, true, 0},
    {{"--threads=007"}, 6, 7, true, 0},
    {{"--to", "png", "--jobs", "1"}, 6, 0, true, 1},
    {{"--to", "png", "--jobs=32"}, 6, 0, true, 32},
    {{"--to", "png", "--jobs", "07"}, 6, 0, true, 7},
};

TEST(OptionParsing, CompressionAndJobValuesAreWhatTheOptionsSay) {
    for (const ConvertValueCase& c : convertValues) {
        Arguments arguments = c.options;
        arguments.insert(arguments.end(), {"a.bil", "out.png"});
        ConvertOptions options = parseConvertOptions(arguments);
        std::string where = "arguments " + joined(arguments);
        EXPECT_EQ(options.compression.level, c.level) << where;
        EXPECT_EQ(options.compression.threads, c.threads) << where;
        EXPECT_EQ(options.compression.tiffDeflate, c.tiffDeflate) << where;
        EXPECT_EQ(options.jobs, c.jobs) << where;
    }
}

// --window and --size: the window as given, and a size with or without its height.
TEST(OptionParsing, WindowAndSizeAreWhatTheOptionsSay) {
    ConvertOptions both =
        parseConvertOptions({"--window", "0,7,4294967295,1", "--size=2147483647x1", "a.bil", "b.png"});
    ASSERT_TRUE(both.frame.window);
    EXPECT_EQ(both.frame.window->x, 0u);
    EXPECT_EQ(both.frame.window->y, 7u);
    EXPECT_EQ(both.frame.window->width, 4294967295u);
    EXPECT_EQ(both.frame.window->height, 1u);
    EXPECT_EQ(both.frame.width, std::optional<std::uint32_t>(2147483647u));
    EXPECT_EQ(both.frame.height, std::optional<std::uint32_t>(1u));
    ConvertOptions widthAlone = parseConvertOptions({"--size", "640", "a.bil", "b.png"});
    EXPECT_FALSE(widthAlone.frame.window);
    EXPECT_EQ(widthAlone.frame.width, std::optional<std::uint32_t>(640u));
    EXPECT_FALSE(widthAlone.frame.height);
    ConvertOptions neither = parseConvertOptions({"a.bil", "b.png"});
    EXPECT_FALSE(neither.frame.window || neither.frame.width);
}

struct FormatCase {
    const char* value;
    OutputFormat format;
};

// --to takes the extension in any letter case and keeps it as given for the outputs' names.
TEST(OptionParsing, ToNamesTheFormatAndKeepsItsExtension) {
    const FormatCase cases[] = {{"png", OutputFormat::png},   {"tif", OutputFormat::tiff}, {"tiff", OutputFormat::tiff},
                                {"TIFF", OutputFormat::tiff}, {"ppm", OutputFormat::ppm},  {"Pgm", OutputFormat::pgm}};
    for (const FormatCase& c : cases) {
        for (const Arguments& form : {Arguments{"--to", c.value}, Arguments{std::string("--to=") + c.value}}) {
            Arguments arguments = form;
            arguments.insert(arguments.end(), {"a.bil", "out"});
            ConvertOptions options = parseConvertOptions(arguments);
            ASSERT_TRUE(options.to.has_value()) << joined(arguments);
            EXPECT_EQ(*options.to, c.format) << joined(arguments);
            EXPECT_EQ(options.toExtension, c.value) << joined(arguments);
        }
    }
}

struct OperandCase {
    Arguments arguments;
    Arguments images;  // every operand but the last
    const char* output;
    const char* modulePath;
};

// Options may come anywhere; "--" ends them; "-" alone is an operand; a value is taken even when it looks like
// an option.
TEST(OptionParsing, OperandsAreTheArgumentsThatAreNoOptions) {
    const OperandCase cases[] = {
        {{"a.bil", "b.png"}, {"a.bil"}, "b.png", ""},
        {{"a.bil", "b.png", "--no-progress"}, {"a.bil"}, "b.png", ""},
        {{"--", "--help", "b.png"}, {"--help"}, "b.png", ""},
        {{"a.bil", "--", "-x.png"}, {"a.bil"}, "-x.png", ""},
        {{"--to", "png", "a.bil", "-"}, {"a.bil"}, "-", ""},
        {{"--to", "png", "a.bil", "b.bil", "out"}, {"a.bil", "b.bil"}, "out", ""},
        {{"--module", "--help", "a.bil", "b.png"}, {"a.bil"}, "b.png", "--help"},
        {{"--module=m.so", "a.bil", "b.png"}, {"a.bil"}, "b.png", "m.so"},
        {{"--module=", "a.bil", "b.png"}, {"a.bil"}, "b.png", ""},
    };
    for (const OperandCase& c : cases) {
        ConvertOptions options = parseConvertOptions(c.arguments);
        EXPECT_EQ(options.images, c.images) << joined(c.arguments);
        EXPECT_EQ(options.image, c.images.front()) << joined(c.arguments);
        EXPECT_EQ(options.output, c.output) << joined(c.arguments);
        EXPECT_EQ(options.modulePath, c.modulePath) << joined(c.arguments);
        EXPECT_FALSE(options.help) << joined(c.arguments);
    }
}

TEST(OptionParsing, FlagsOfConvertAreSet) {
    ConvertOptions options =
        parseConvertOptions({"--overwrite", "--force", "--no-progress", "--to", "ppm", "a.bil", "out"});
    EXPECT_TRUE(options.overwrite);
    EXPECT_TRUE(options.force);
    EXPECT_EQ(options.progress, ProgressForm::none);
    ConvertOptions plain = parseConvertOptions({"a.bil", "b.png"});
    EXPECT_FALSE(plain.overwrite);
    EXPECT_FALSE(plain.force);
    EXPECT_EQ(plain.progress, ProgressForm::line);
    EXPECT_FALSE(plain.to.has_value());
    EXPECT_EQ(parseConvertOptions({"--progress=json", "a.bil", "b.png"}).progress, ProgressForm::json);
    EXPECT_EQ(parseConvertOptions({"--no-progress", "--progress", "a.bil", "b.png"}).progress, ProgressForm::line);
}

// With --help the operands are not checked: "convert --help" and "info --help" alone are fine.
TEST(OptionParsing, HelpNeedsNoOperands) {
    EXPECT_TRUE(parseConvertOptions({"--help"}).help);
    EXPECT_TRUE(parseConvertOptions({"--help", "a.bil"}).help);
    InfoOptions info = parseInfoOptions({"--help"});
    EXPECT_TRUE(info.help);
    EXPECT_TRUE(info.images.empty());
}

TEST(OptionParsing, InfoTakesEveryOperandAsAnImage) {
    InfoOptions options = parseInfoOptions({"--json", "a.bil", "-", "--", "--json", "tiles"});
    EXPECT_TRUE(options.json);
    EXPECT_EQ(options.images, (Arguments{"a.bil", "-", "--json", "tiles"}));
    EXPECT_EQ(parseInfoOptions({"--module", "m.so", "a.bil"}).modulePath, "m.so");
    EXPECT_FALSE(parseInfoOptions({"a.bil"}).json);
}

// The help's option lines: the option and its value in a column of 24, two blanks at least before the help; a
// longer option on a line of its own, its help beneath. Further lines of the help under the first.
TEST(OptionHelp, LinesUpTheOptionsAndTheirHelp) {
    std::vector<OptionText> options = {
        {"--json", nullptr, "print JSON"},
        {"--level", "N", "the level,\n6 by default"},
        {"--a-very-long-option", "VALUE", "on the next line"},
        {"--long-one", "VALUE", "two blanks apart"},
    };
    EXPECT_EQ(optionHelp(options),
              "      --json            print JSON\n"
              "      --level N         the level, 6 by default\n"
              "      --a-very-long-option VALUE\n"
              "                        on the next line\n"
              "      --long-one VALUE  two blanks apart\n");
}

// A help longer than the room beside its column is wrapped at its words, its line breaks taken as spaces, so
// that no line passes 79 characters: an 80-column terminal shows it as written.
TEST(OptionHelp, WrapsTheHelpWithinEightyColumns) {
    std::vector<OptionText> options = {
        {"--stretch", "MIN,MAX",
         "write one band as 8-bit greys, MIN to black and MAX to white, clamped; without\n"
         "MIN,MAX the image's own lowest and highest samples"},
        {"--word", nullptr, "an-unbroken-word-longer-than-the-room-beside-the-column-stands-on-its-own-line then"},
    };
    EXPECT_EQ(optionHelp(options),
              "      --stretch MIN,MAX\n"
              "                        write one band as 8-bit greys, MIN to black and MAX to\n"
              "                        white, clamped; without MIN,MAX the image's own lowest\n"
              "                        and highest samples\n"
              "      --word            an-unbroken-word-longer-than-the-room-beside-the-column-stands-on-its-own-line\n"
              "                        then\n");
}

struct Counted {
    unsigned count = 0;
};

struct NumberCase {
    const char* value;
    Refusal refusal;
    const char* problem;  // the message before " (see 'kaspot test --help')"; null when value is taken
    unsigned count;       // what a taken value sets
};

// One option that takes a number from 2 to 17, 4 by default.
OptionTable<Counted> countOption(Refusal refusal) {
    return {
        {{"--count", "N", "{low} to {high};\n{default} by default", {2, 17, 4, refusal}},
         [](Counted& counted, unsigned count) {
             counted.count = count;
         }},
    };
}

// A number option's range is declared once: the help writes it in and the parser checks it, each refusal in its
// own words.
TEST(OptionRange, TheHelpStatesTheRangeTheParserChecks) {
    EXPECT_EQ(optionHelp(countOption(Refusal::quoted)), "      --count N         2 to 17; 4 by default\n");
    const NumberCase cases[] = {
        {"2", Refusal::quoted, nullptr, 2},
        {"17", Refusal::quoted, nullptr, 17},
        {"017", Refusal::quoted, nullptr, 17},
        {"07", Refusal::unquoted, nullptr, 7},
        {"1", Refusal::quoted, "option --count takes a whole number from 2 to 17, not '1'", 0},
        {"18", Refusal::quoted, "option --count takes a whole number from 2 to 17, not '18'", 0},
        {"1", Refusal::unquoted, "--count takes a number from 2 to 17, not 1", 0},
        {"18", Refusal::unquoted, "--count takes a number from 2 to 17, not 18", 0},
        {"017", Refusal::unquoted, "--count takes a number from 2 to 17, not 017", 0},
    };
    for (const NumberCase& c : cases) {
        const OptionTable<Counted> table = countOption(c.refusal);
        Counted counted;
        std::string problem = usageProblem(
            [&](const Arguments& arguments) {
                parseOptions(arguments, table, "test", counted);
            },
            {"--count", c.value});
        if (c.problem == nullptr) {
            EXPECT_EQ(problem, "parsed") << c.value;
            EXPECT_EQ(counted.count, c.count) << c.value;
        } else {
            EXPECT_EQ(problem, std::string(c.problem) + " (see 'kaspot test --help')") << c.value;
        }
    }
}

}  // namespace
}  // namespace kaspot::testing
