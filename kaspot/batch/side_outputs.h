// Files written beside an output (its world file, its spatial reference), through kaspot's temporaries as the
// output itself, and put in place after it. A user's file of such a name stays unless the outputs may replace
// files: then that side file is left out, in one warning line. A file of the image itself (an output beside the
// image under its base name has the image's ".prj" and world file names) is never replaced, whatever the
// outputs may replace.
#ifndef KASPOT_BATCH_SIDE_OUTPUTS_H
#define KASPOT_BATCH_SIDE_OUTPUTS_H

#include <memory>
#include <string>
#include <vector>

#include "batch/output_file.h"
#include "report/progress_bar.h"

namespace kaspot {

struct SideOutput {
    std::string path;
    std::string text;
};

class SideOutputs {
public:
    // Writes each of outputs to its temporary, leaving out those whose name is taken unless placing replaces,
    // and those that are files of image; each left out is told to progress as a message. Throws
    // ExitError(exitOutputFailed) when one cannot be written.
    SideOutputs(const std::vector<SideOutput>& outputs, const std::string& image, os::Placing placing,
                RowProgress& progress);
    // Puts each in place; one whose name was taken meanwhile is left out with a warning.
    void commit();

private:
    void leaveOut(const std::string& path) const;

    os::Placing placing_;
    RowProgress& progress_;
    std::vector<std::unique_ptr<OutputFile>> files_;
};

}  // namespace kaspot

#endif  // KASPOT_BATCH_SIDE_OUTPUTS_H
