// The images a command is given: files as named, and folders by the .bil files directly inside them.
#ifndef KASPOT_IMAGE_LIST_H
#define KASPOT_IMAGE_LIST_H

#include <string>
#include <vector>

namespace kaspot {

struct ListedImage {
    std::string path;     // the image, or the folder that gave none
    std::string problem;  // why the folder gave no image, to follow its name; empty for an image
};

// Each operand in order: a folder's .bil files (extension in any letter case; directories inside left out, no
// recursion) sorted by name, every other operand as it is.
std::vector<ListedImage> listImages(const std::vector<std::string>& operands);

// name inside folder, with one separator between them.
std::string pathInFolder(const std::string& folder, const std::string& name);

// The file name of path without its directory and its last extension ("tiles/a.b.bil" gives "a.b").
std::string baseName(const std::string& path);

}  // namespace kaspot

#endif  // KASPOT_IMAGE_LIST_H
