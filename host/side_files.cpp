// The side files beside an image, named as the module names them.
#include "host/side_files.h"

#include "platform/side_file.h"

namespace kaspotrd::host {

std::string sideFilePath(const std::string& imagePath, const std::string& extension) {
    // A path the module cannot compose names no side file: the module then counts the file as absent.
    return kaspotrd::platform::existingSidePath(imagePath, extension).value_or(std::string());
}

}  // namespace kaspotrd::host
