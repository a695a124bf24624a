// Keeping kaspot's output away from the files it reads.
#include "input_guard.h"

#include "exit_codes.h"
#include "geospot_image.h"
#include "host_platform.h"

namespace kaspot {

// Stops a conversion before it writes over its own input: the output path is compared with the
// image and its three side files, and the first match throws HostError. A comparison by existing
// file comes first, one by entry only when that gives no answer.
bool sameFile(const std::string& first, const std::string& second) {
    std::optional<bool> bothExisting = platform::sameExistingFile(first, second);
    return bothExisting ? *bothExisting : platform::sameEntry(first, second);
}

// Call this before the output is opened for writing, since opening could already empty the input.
void refuseOutputOverInput(const std::string& image, const std::string& output) {
    for (const std::string& input :
         {image, sideFilePath(image, ".hdr"), sideFilePath(image, ".clr"), sideFilePath(image, ".pal")}) {
        if (sameFile(output, input)) {
            throw HostError(exitOutputIsInput,
                            "refusing to write " + output + ": it is " + input + ", which the conversion reads");
        }
    }
}

}  // namespace kaspot
