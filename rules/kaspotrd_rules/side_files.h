// The files beside a GeoSPOT image: which the module reads, in what order, how far, and how each is found by
// name.
//
// The image "scene.bil" has its header in "scene.hdr" and may have a colour table in "scene.clr" or, when no
// ".clr" file exists, "scene.pal". Each is the image's path with its extension replaced (side_paths.h).
//
// Windows file calls match names without regard to letter case, so there the joined path is the file. POSIX file
// systems tell case apart: where nothing has the joined name, the side file is the entry of the same folder whose
// whole name differs from it only in ASCII letter case, so that SCENE.BIL finds SCENE.HDR as it does on Windows.
// The joined name wins when it exists; among several other matches, the first in byte order. The choice goes by
// name alone: a chosen entry that is no regular file counts as absent when opened, as the joined one would. The
// folder is taken as named, up to the last slash. A listing that fails finds nothing.
#ifndef KASPOTRD_RULES_SIDE_FILES_H
#define KASPOTRD_RULES_SIDE_FILES_H

#include <kaspotrd_rules/folder_calls.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kaspotrd::rules {

inline constexpr char headerExtension[] = ".hdr";
// The colour table files in the order they are looked for: the first that exists is the table.
inline constexpr std::array<const char*, 2> colorTableExtensions = {".clr", ".pal"};
// Every side file the module opens, the header first.
inline constexpr std::array<const char*, 3> moduleSideExtensions = {headerExtension, colorTableExtensions[0],
                                                                    colorTableExtensions[1]};
// The files GDAL's own reader of this header family reads beside an image and the module does not: the spatial
// reference, the band statistics, and the world file by the names it tries for a ".bil", in that order.
inline constexpr char projectionExtension[] = ".prj";
inline constexpr char statisticsExtension[] = ".stx";
inline constexpr std::array<const char*, 3> worldFileExtensions = {".blw", ".bilw", ".wld"};

// The longest side file that is read, in bytes: a longer header or colour table is refused, not cut short.
inline constexpr std::uint32_t maxSideFileBytes = std::uint32_t{1} << 20;

// The choice among the names of a folder (or a listing of it) for the side file named wanted: wanted itself,
// else the first in byte order of the names equal to it letter case aside. Offer every name, in any order.
class SideNameChoice {
public:
    explicit SideNameChoice(std::string_view wanted) : wanted_(wanted) {}
    // Whether name is wanted letter case aside.
    bool matches(std::string_view name) const;
    // Considers name (copied when it is the best so far); false once wanted itself is seen, since nothing can
    // beat it.
    bool offer(std::string_view name);
    // The name chosen; nothing when no name offered matched.
    const std::optional<std::string>& chosen() const { return best_; }

private:
    std::string wanted_;
    std::optional<std::string> best_;
};

#ifndef _WIN32
// The side file of imagePath with extension (".hdr") found through calls: the existing one, letter case as
// found, or the joined path when none exists; empty where the joined path is (side_paths.h). A folder's listing
// is kept between lookups while the folder is unchanged, so a folder of n images costs n lookups of log n, not
// n listings of n names. Safe from several threads at once; throws std::bad_alloc when memory runs out.
std::optional<std::string> findSidePath(std::string_view imagePath, std::string_view extension,
                                        const DirectoryCalls& calls);
#endif

// The side file of imagePath with extension as the module opens it, found through the system's own calls.
std::optional<std::string> existingSidePath(std::string_view imagePath, std::string_view extension);

}  // namespace kaspotrd::rules

#endif  // KASPOTRD_RULES_SIDE_FILES_H
