// kaspot convert's batch form: many images, or folders of them, into one folder, converted side by side.
#ifndef KASPOT_CONVERT_BATCH_H
#define KASPOT_CONVERT_BATCH_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "report/progress_bar.h"

namespace kaspot {

struct BatchOptions {
    std::string folder;     // where the outputs go; it must exist
    std::string extension;  // of every output, without the dot
    bool overwrite = false;
    unsigned jobs = 0;  // images converted at once; 0: one per processor
    ProgressForm progress = ProgressForm::line;
};

// The most images converted at once.
inline constexpr unsigned mostJobs = 32;

// The name of image's output in the folder: its base name with extension ("tiles/a.b.bil" and "png" give
// "a.b.png").
std::string outputNameFor(const std::string& image, const std::string& extension);

// How many images are converted at once: asked (1 to mostJobs), or when 0 the processors kaspot may use; never
// more than mostJobs nor than there are images.
unsigned jobsAtOnce(unsigned asked, std::size_t images);

// Converts image to the file output, telling its rows as they go; imagesAtOnce is how many images are being
// converted side by side, for the conversion to take its share of the processors. Throws ExitError.
using ConvertOne =
    std::function<void(const std::string& image, const std::string& output, unsigned imagesAtOnce, RowProgress& rows)>;

// Converts every image the operands name into options.folder with convert, side by side. One image's failure
// is reported on standard error with its name and the others go on. Answers exitSuccess when every image was
// converted, exitSomeFailed otherwise; throws ExitError(exitOutputFailed) when the folder is no folder.
int convertBatch(const std::vector<std::string>& operands, const BatchOptions& options, const ConvertOne& convert);

}  // namespace kaspot

#endif  // KASPOT_CONVERT_BATCH_H
