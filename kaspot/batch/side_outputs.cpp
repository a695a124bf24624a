// Files written beside an output, put in place after it.
#include "batch/side_outputs.h"

#include <cstdio>
#include <iostream>

#include "host/printable_text.h"
#include "system/exit_error.h"
#include "system/os.h"

namespace kaspot {

SideOutputs::SideOutputs(const std::vector<SideOutput>& outputs, os::Placing placing) : placing_(placing) {
    for (const SideOutput& output : outputs) {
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
    std::cerr << "kaspot: warning: " << kaspotrd::host::printableText(path)
              << " exists already and is left as it is (--overwrite replaces it)\n";
}

}  // namespace kaspot
