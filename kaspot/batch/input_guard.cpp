// Keeping kaspot's output away from the files it reads.
#include "batch/input_guard.h"

#include "cli/exit_codes.h"
#include "host/opened_image.h"
#include "system/os.h"

namespace kaspot {

bool sameFile(const std::string& first, const std::string& second) {
    std::optional<bool> bothExisting = os::sameExistingFile(first, second);
    return bothExisting ? *bothExisting : os::sameEntry(first, second);
}

void refuseOutputOverInput(const std::string& image, const std::string& output) {
    for (const std::string& input :
         {image, kaspotrd::host::sideFilePath(image, ".hdr"), kaspotrd::host::sideFilePath(image, ".clr"),
          kaspotrd::host::sideFilePath(image, ".pal")}) {
        if (sameFile(output, input)) {
            throw HostError(exitOutputIsInput,
                            "refusing to write " + output + ": it is " + input + ", which the conversion reads");
        }
    }
}

}  // namespace kaspot
