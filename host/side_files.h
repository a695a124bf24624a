// The side files beside an image (".hdr", ".clr", ".pal", ".prj"), named as the module names them.
#ifndef KASPOTRD_HOST_SIDE_FILES_H
#define KASPOTRD_HOST_SIDE_FILES_H

#include <string>

namespace kaspotrd::host {

// The side file beside imagePath with extension, as the module finds it: the existing one whatever its letter
// case, else the joined name; empty when the module could not name one.
std::string sideFilePath(const std::string& imagePath, const std::string& extension);

}  // namespace kaspotrd::host

#endif  // KASPOTRD_HOST_SIDE_FILES_H
