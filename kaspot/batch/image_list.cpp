// The images a command is given: files as named, and folders by the .bil files directly inside them.
#include "batch/image_list.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <optional>

#include "system/os.h"

namespace kaspot {

namespace {

// Case is ignored, so "A.BIL" passes, but a name that is only ".bil" fails: something must precede
// the extension.
bool hasImageExtension(const std::string& name) {
    constexpr char extension[] = ".bil";
    constexpr std::size_t length = sizeof extension - 1;
    if (name.size() <= length) {
        return false;
    }
    return std::equal(name.end() - length, name.end(), extension, [](char a, char b) {
        // The cast matters because tolower is undefined for negative char values.
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

// A folder that fails to list, or holds no image, becomes one entry with a problem, so the other
// operands still go on.
void addFolder(const std::string& folder, std::vector<ListedImage>& listed) {
    std::string error;
    std::optional<std::vector<std::string>> names = os::directoryEntries(folder, error);
    if (!names) {
        listed.push_back({folder, "cannot list this folder: " + error});
        return;
    }
    // planJobs gives an output name to its first claimant, so this order decides which image wins.
    std::sort(names->begin(), names->end());
    std::size_t before = listed.size();
    for (const std::string& name : *names) {
        std::string path = pathInFolder(folder, name);
        if (hasImageExtension(name) && !os::isDirectory(path)) {
            listed.push_back({path, ""});
        }
    }
    // Entries of earlier operands are already in listed, so only growth shows that this folder
    // gave an image.
    if (listed.size() == before) {
        listed.push_back({folder, "this folder holds no .bil image"});
    }
}

}  // namespace

std::vector<ListedImage> listImages(const std::vector<std::string>& operands) {
    std::vector<ListedImage> listed;
    for (const std::string& operand : operands) {
        if (os::isDirectory(operand)) {
            addFolder(operand, listed);
        } else {
            // Taken as named, whatever its extension; existence is not checked here.
            listed.push_back({operand, ""});
        }
    }
    return listed;
}

std::string pathInFolder(const std::string& folder, const std::string& name) {
    std::size_t separator = os::lastSeparator(folder);
    // For an empty folder size() - 1 wraps to npos, hence the emptiness test first.
    bool endsInSeparator = !folder.empty() && separator == folder.size() - 1;
    return endsInSeparator ? folder + name : folder + os::separator + name;
}

std::string baseName(const std::string& path) {
    std::size_t separator = os::lastSeparator(path);
    std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    std::size_t dot = name.rfind('.');
    // "tiles/a.b.bil" gives "a.b"; ".bil" stays whole, so the result isn't empty.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace kaspot
