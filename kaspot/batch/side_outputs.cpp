// Files written beside an output, put in place after it.
#include "batch/side_outputs.h"

#include <cstdio>

#include "batch/input_guard.h"
#include "kaspotrd_rules/side_files.h"
#include "kaspotrd_rules/side_paths.h"
#include "system/exit_error.h"
#include "system/os.h"

namespace kaspot {

namespace {

// Whether path is the existing file beside image of path's extension, as the image's readers find it.
bool isFileOfImage(const std::string& path, const std::string& image) {
    // Only a file that exists can be one; the image's own is looked up, perhaps by listing its folder, only then.
    if (!os::fileExists(path)) {
        return false;
    }
    const std::string extension(kaspotrd::rules::splitPath(path).extension);
    std::optional<std::string> own = kaspotrd::rules::existingSidePath(image, extension);
    return own && os::fileExists(*own) && sameFile(*own, path);
}

}  // namespace

SideOutputs::SideOutputs(const std::vector<SideOutput>& outputs, const std::string& image, os::Placing placing,
                         RowProgress& progress)
    : placing_(placing), progress_(progress) {
    for (const SideOutput& output : outputs) {
        if (isFileOfImage(output.path, image)) {
            progress_.message("kaspot: warning: " + output.path + " belongs to " + image + " and is left as it is");
            continue;
        }
        if (placing == os::Placing::refuseExisting && os::fileExists(output.path)) {
            leaveOut(output.path);
            continue;
        }
        auto file = std::make_unique<OutputFile>(output.path, placing);
        if (std::fwrite(output.text.data(), 1, output.text.size(), file->file()) != output.text.size()) {
            throw ExitError(exitOutputFailed, "cannot write " + output.path + ": " + os::lastCError());
        }
        files_.push_back(std::move(file));
    }
}

void SideOutputs::commit() {
    for (const std::unique_ptr<OutputFile>& file : files_) {
        if (placing_ == os::Placing::refuseExisting && os::fileExists(file->target())) {
            leaveOut(file->target());  // its temporary goes with it
            continue;
        }
        file->commit();
    }
}

void SideOutputs::leaveOut(const std::string& path) const {
    progress_.message("kaspot: warning: " + path + " exists already and is left as it is (--overwrite replaces it)");
}

}  // namespace kaspot
