// kaspot convert's command line: its options, their parsing, the forms its operands may take, and its help.
#ifndef KASPOT_CLI_CONVERT_OPTIONS_H
#define KASPOT_CLI_CONVERT_OPTIONS_H

#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/option_parser.h"
#include "convert/conversion.h"
#include "convert/samples.h"
#include "encode/encoders.h"
#include "report/progress_bar.h"

namespace kaspot {

// The output that stands for standard output.
inline constexpr char standardOutputName[] = "-";

struct ConvertOptions {
    std::string image;   // the first image
    std::string output;  // the output file, folder or "-"
    std::string modulePath;
    ProgressForm progress = ProgressForm::line;
    Compression compression;  // threads 0 when not chosen
    StretchRequest stretch;
    FrameRequest frame;  // --window and --size
    bool help = false;
    // The batch form and standard output: --to names the format, OUTPUT is a folder or "-".
    std::optional<OutputFormat> to;
    std::string toExtension;
    std::vector<std::string> images;  // every image, the output left out
    bool overwrite = false;
    bool force = false;        // write the image to standard output when it is a terminal
    bool georeference = true;  // keep the image's georeferencing, spatial reference and no-data value
    unsigned jobs = 0;         // 0 when not chosen
};

// The options and operands of kaspot convert; throws ExitError(exitUsage) for a bad command line. With --help,
// the operands are not checked.
ConvertOptions parseConvertOptions(const Arguments& arguments);

// The text --help prints.
std::string convertUsage();

// The options as --help lists them.
std::vector<OptionText> convertOptionTexts();

}  // namespace kaspot

#endif  // KASPOT_CLI_CONVERT_OPTIONS_H
