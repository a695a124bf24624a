// Keeping kaspot's output away from the files it reads: the image and its side files.
#ifndef KASPOT_INPUT_GUARD_H
#define KASPOT_INPUT_GUARD_H

#include <string>

namespace kaspot {

// Whether the two paths name the same file: the same file system object when both exist, else the same
// directory entry once the directories are resolved (symbolic links, "..", repeated separators).
bool sameFile(const std::string& first, const std::string& second);

// Throws ExitError(exitOutputIsInput) when output names image or its .hdr, .clr or .pal file.
void refuseOutputOverInput(const std::string& image, const std::string& output);

}  // namespace kaspot

#endif  // KASPOT_INPUT_GUARD_H
