// Keeping kaspot's output away from the files it reads.
#include "batch/input_guard.h"

#include <optional>

#include "kaspotrd_rules/side_files.h"
#include "system/exit_error.h"
#include "system/os.h"

namespace kaspot {

bool sameFile(const std::string& first, const std::string& second) {
    std::optional<bool> bothExisting = os::sameExistingFile(first, second);
    return bothExisting ? *bothExisting : os::sameEntry(first, second);
}

namespace {

void refuseIfSame(const std::string& output, const std::string& input) {
    if (sameFile(output, input)) {
        throw ExitError(exitOutputIsInput,
                        "refusing to write " + output + ": it is " + input + ", which the conversion reads");
    }
}

}  // namespace

// A side file's name ends in its own extension, never an output's: only an output that exists, as a link, can be
// one. Finding side files may list the image's folder, which a batch would otherwise do for every image.
void refuseOutputOverInput(const std::string& image, const std::string& output) {
    refuseIfSame(output, image);
    if (!os::fileExists(output)) {
        return;
    }
    for (const char* extension : kaspotrd::rules::moduleSideExtensions) {
        refuseIfSame(output, kaspotrd::rules::existingSidePath(image, extension).value_or(std::string()));
    }
}

}  // namespace kaspot
