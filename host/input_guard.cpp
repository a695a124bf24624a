// Keeping kaspot's output away from the files it reads.
#include "host/input_guard.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "host/exit_codes.h"
#include "host/geospot_image.h"

namespace kaspot {

namespace {

// The path with its directory resolved and its last component kept as written; empty when the directory
// cannot be resolved.
std::string entryName(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char resolved[PATH_MAX];
    if (::realpath(directory.c_str(), resolved) == nullptr) {
        return {};
    }
    return std::string(resolved) + "/" + name;
}

}  // namespace

bool sameFile(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    if (::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0) {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }
    std::string firstEntry = entryName(first);
    return !firstEntry.empty() && firstEntry == entryName(second);
}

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
