// The side files of an image on a GDAL virtual path, made reachable where the module opens them: the module
// opens ".hdr", ".clr" and ".pal" beside the path its stream names with its own file calls, which know nothing
// of GDAL's virtual files. So the header and the colour files (and nothing else: never the image) are copied into
// a private folder, named as the image's base name plus extension, and the stream names the image in that folder.
#ifndef KASPOTRD_GDAL_SIDE_FILE_STAGING_H
#define KASPOTRD_GDAL_SIDE_FILE_STAGING_H

#include <cpl_string.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kaspotrd_rules/side_files.h"
#include "vsi/side_text.h"

namespace kaspotrd::gdal {

// The most of one side file that is copied: the module reads no header or colour table longer than 1 MiB
// (kaspotrd_rules/side_files.h). A longer file is copied this far and one byte more, so that the module
// refuses the copy as it refuses the file.
inline constexpr std::uint64_t maxStagedSideFileBytes = std::uint64_t{rules::maxSideFileBytes} + 1;

// The side file of imagePath with extension (".hdr") found as the module finds it on a local disk, through
// GDAL's virtual files: with GDAL's listing of the image's folder (siblings, null when GDAL has none), the
// joined name when listed, else the first listed name equal to it in ASCII letter case aside; without a
// listing, the joined name or the extension in capitals, whichever VSIStatL finds first. Empty when none.
std::string findVirtualSideFile(const std::string& imagePath, const std::string& extension, CSLConstList siblings);

// Why the side files could not be staged.
struct StagingFailure {
    // This machine's fault: the folder could not be made, or could not take a copy (missing, full, read-only).
    // Otherwise a side file could not be read whole through GDAL, which the archive or server answers for.
    bool local = false;
    std::string message;  // names the file or the folder, and for a local fault the system's reason
};

// The private folder with the copies; removed, with them, when this ends.
class StagedSideFiles {
public:
    // Copies the header and colour files of imagePath that are regular files into a new folder (mode 0700)
    // under CPL_TMPDIR, else TMPDIR, else /tmp. Null, with the reason in failure and nothing left behind, when
    // the folder cannot be made or a file found cannot be read whole or copied.
    static std::unique_ptr<StagedSideFiles> stage(const std::string& imagePath, CSLConstList siblings,
                                                  StagingFailure& failure);
    ~StagedSideFiles();
    StagedSideFiles(const StagedSideFiles&) = delete;
    StagedSideFiles& operator=(const StagedSideFiles&) = delete;

    // The image's name inside the folder, for the module's stream: the module finds the copies beside it.
    const std::string& modulePath() const { return modulePath_; }
    // The copy of the side file with extension, where one was staged; empty otherwise.
    std::string stagedCopy(const std::string& extension) const;

private:
    StagedSideFiles(std::string folder, const std::string& imagePath);
    bool copySideFile(const std::string& imagePath, const std::string& extension, CSLConstList siblings,
                      StagingFailure& failure);

    std::string folder_;
    std::string modulePath_;
    std::vector<std::string> copies_;
};

}  // namespace kaspotrd::gdal

#endif  // KASPOTRD_GDAL_SIDE_FILE_STAGING_H
