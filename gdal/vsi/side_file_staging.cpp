// The side files of an image on a GDAL virtual path, copied where the module opens them.
#include "vsi/side_file_staging.h"

#include <cpl_conv.h>
#include <cpl_vsi.h>

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace kaspotrd::gdal {

namespace {

// imagePath's base name with extension, as the module joins a side file's name (extension with its dot).
std::string joinedSidePath(const std::string& imagePath, const std::string& extension) {
    return CPLResetExtension(imagePath.c_str(), extension.c_str() + 1);
}

std::string upperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char letter) {
        return static_cast<char>(std::toupper(letter));
    });
    return text;
}

bool exists(const std::string& path) {
    VSIStatBufL status{};
    return VSIStatExL(path.c_str(), &status, VSI_STAT_EXISTS_FLAG) == 0;
}

// The listed name for joinedName as the module would choose it in a folder of those names; empty when none.
std::string listedName(const std::string& joinedName, CSLConstList siblings) {
    rules::SideNameChoice choice(joinedName);
    for (CSLConstList entry = siblings; *entry != nullptr && choice.offer(*entry); ++entry) {
    }
    return choice.chosen().value_or(std::string());
}

// The parent of staging folders: where GDAL keeps its temporary files.
std::string stagingParent() {
    const char* configured = CPLGetConfigOption("CPL_TMPDIR", nullptr);
    if (configured == nullptr || *configured == '\0') {
        configured = CPLGetConfigOption("TMPDIR", "/tmp");
    }
    return configured;
}

// A copy goes in pieces of this size.
constexpr std::size_t copyPieceBytes = std::size_t{64} << 10;

enum class CopyResult { copied, sourceFailed, copyFailed };

struct CopyOutcome {
    CopyResult result;
    int systemError = 0;  // errno of the failed open, write or close of the copy
};

CopyOutcome copyFailed() { return {CopyResult::copyFailed, errno}; }

// Copies the first count bytes of source to target: sourceFailed when fewer come, copyFailed when the copy cannot
// be written.
CopyOutcome copyBytes(const std::string& source, const std::string& target, std::uint64_t count) {
    VsiFile in(VSIFOpenL(source.c_str(), "rb"));
    if (!in) {
        return {CopyResult::sourceFailed};
    }
    VsiFile out(VSIFOpenL(target.c_str(), "wb"));
    if (!out) {
        return copyFailed();
    }
    std::vector<char> buffer(copyPieceBytes);
    while (count > 0) {
        std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size()));
        if (VSIFReadL(buffer.data(), 1, piece, in.get()) != piece) {
            return {CopyResult::sourceFailed};
        }
        if (VSIFWriteL(buffer.data(), 1, piece, out.get()) != piece) {
            return copyFailed();
        }
        count -= piece;
    }
    // A full disk may show only when the buffered bytes are written out, at the close.
    return VSIFCloseL(out.release()) == 0 ? CopyOutcome{CopyResult::copied} : copyFailed();
}

// The system's reason for errno value error, as the message of a local fault ends.
std::string systemReason(int error) {
    return error != 0 ? std::string(std::strerror(error)) : std::string("the system gives no reason");
}

}  // namespace

std::string findVirtualSideFile(const std::string& imagePath, const std::string& extension, CSLConstList siblings) {
    std::string joined = joinedSidePath(imagePath, extension);
    if (siblings != nullptr) {
        std::string name = listedName(CPLGetFilename(joined.c_str()), siblings);
        std::string folder = CPLGetPath(imagePath.c_str());
        return name.empty() ? std::string() : std::string(CPLFormFilename(folder.c_str(), name.c_str(), nullptr));
    }
    if (exists(joined)) {
        return joined;
    }
    std::string capitals = joinedSidePath(imagePath, upperCase(extension));
    return exists(capitals) ? capitals : std::string();
}

std::unique_ptr<StagedSideFiles> StagedSideFiles::stage(const std::string& imagePath, CSLConstList siblings,
                                                        StagingFailure& failure) {
    std::string folderTemplate = stagingParent() + "/geospot-XXXXXX";
    // mkdtemp makes the folder with mode 0700 under a name no other process has.
    if (::mkdtemp(folderTemplate.data()) == nullptr) {
        failure = {true, "cannot make a temporary folder under " + stagingParent() +
                             " for its side files: " + systemReason(errno)};
        return nullptr;
    }
    std::unique_ptr<StagedSideFiles> staged(new StagedSideFiles(folderTemplate, imagePath));
    for (const char* extension : rules::moduleSideExtensions) {
        if (!staged->copySideFile(imagePath, extension, siblings, failure)) {
            return nullptr;
        }
    }
    return staged;
}

StagedSideFiles::StagedSideFiles(std::string folder, const std::string& imagePath)
    : folder_(std::move(folder)), modulePath_(folder_ + "/" + CPLGetFilename(imagePath.c_str())) {}

StagedSideFiles::~StagedSideFiles() {
    for (const std::string& copy : copies_) {
        VSIUnlink(copy.c_str());
    }
    VSIRmdir(folder_.c_str());
}

std::string StagedSideFiles::stagedCopy(const std::string& extension) const {
    std::string copy = joinedSidePath(modulePath_, extension);
    return std::find(copies_.begin(), copies_.end(), copy) != copies_.end() ? copy : std::string();
}

// A side file that is absent or no regular file is left out, as the module counts it absent.
bool StagedSideFiles::copySideFile(const std::string& imagePath, const std::string& extension, CSLConstList siblings,
                                   StagingFailure& failure) {
    std::string source = findVirtualSideFile(imagePath, extension, siblings);
    std::optional<std::uint64_t> size = regularFileSize(source);
    if (!size) {
        return true;
    }
    std::string copy = joinedSidePath(modulePath_, extension);
    // Noted before the copy is written, so that a partial copy is removed too.
    copies_.push_back(copy);
    CopyOutcome outcome = copyBytes(source, copy, std::min(*size, maxStagedSideFileBytes));
    if (outcome.result == CopyResult::sourceFailed) {
        failure = {false, "cannot read " + source + " whole"};
    } else if (outcome.result == CopyResult::copyFailed) {
        failure = {true,
                   "cannot write a copy of " + source + " under " + folder_ + ": " + systemReason(outcome.systemError)};
    }
    return outcome.result == CopyResult::copied;
}

}  // namespace kaspotrd::gdal
