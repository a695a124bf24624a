// The driver's own reads of the files beside an image (its header, ".prj", world files), through GDAL's virtual
// file layer. Only a regular file of bounded size is read: a FIFO, a device, a directory or a dangling link
// counts as absent, so that no open waits on a pipe or reads a device without end.
#ifndef KASPOTRD_GDAL_SIDE_TEXT_H
#define KASPOTRD_GDAL_SIDE_TEXT_H

#include <cpl_vsi.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kaspotrd::gdal {

struct VsiCloser {
    void operator()(VSILFILE* file) const { VSIFCloseL(file); }
};
using VsiFile = std::unique_ptr<VSILFILE, VsiCloser>;

// The size of the regular file (after links) at path, when it is one.
std::optional<std::uint64_t> regularFileSize(const std::string& path);

// Whether path names a regular file (after links) of at most the side-file bound (kaspotrd_rules/side_files.h).
bool isReadableSideFile(const std::string& path);

// The whole text of the side file at path; empty, with the reason in error, when it is absent, no regular file,
// longer than that bound or fails to read.
std::optional<std::string> readSideText(const std::string& path, std::string& error);

}  // namespace kaspotrd::gdal

#endif  // KASPOTRD_GDAL_SIDE_TEXT_H
