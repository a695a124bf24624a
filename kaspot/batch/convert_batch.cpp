// kaspot convert's batch form: every output planned and checked before any conversion starts, then the images
// converted side by side on worker threads, each failure reported with the image's name.
#include "batch/convert_batch.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <new>
#include <utility>

#include "batch/image_list.h"
#include "batch/input_guard.h"
#include "batch/output_file.h"
#include "system/exit_error.h"
#include "system/os.h"
#include "system/worker_threads.h"

namespace kaspot {

namespace {

struct Job {
    std::string image;
    std::string output;
    std::uint64_t bytes = 0;  // the image file's size, for the progress
    std::string problem;      // why it is not converted, found while planning
};

std::uint64_t fileBytes(const std::string& path) {
    std::string error;
    os::NativeFile file = os::openForReading(path, error);
    if (file == os::noFile) {
        return 0;
    }
    std::uint64_t size = os::regularFileSize(file).value_or(0);
    os::closeFile(file);
    return size;
}

// Why output may not be written while image is read, or empty.
std::string overInputProblem(const std::string& image, const std::string& output) {
    try {
        refuseOutputOverInput(image, output);
    } catch (const ExitError& error) {
        return error.what();
    }
    return {};
}

// Each output name goes to one image only: the first that claims it. A later image of that name is not
// converted, and the first is not either when its output would replace the later one's file.
std::vector<Job> planJobs(const std::vector<ListedImage>& listed, const BatchOptions& options) {
    std::vector<Job> jobs;
    std::map<std::string, std::size_t> claimed;  // output name as the file system compares it -> its job
    for (const ListedImage& item : listed) {
        if (!item.problem.empty()) {
            jobs.push_back(Job{item.path, "", 0, item.problem});
            continue;
        }
        std::string name = outputNameFor(item.path, options.extension);
        Job job{item.path, pathInFolder(options.folder, name), 0, ""};
        auto [first, fresh] = claimed.emplace(os::comparableName(name), jobs.size());
        if (!fresh) {
            Job& claimant = jobs[first->second];
            if (sameFile(claimant.image, job.image)) {
                continue;  // one image named twice is converted once
            }
            job.problem = job.output + " is the output of " + claimant.image + " already; not converted";
            if (claimant.problem.empty()) {
                claimant.problem = overInputProblem(job.image, claimant.output);
            }
        }
        if (job.problem.empty()) {
            job.problem = overInputProblem(job.image, job.output);
        }
        if (job.problem.empty() && !options.overwrite && os::fileExists(job.output)) {
            job.problem = existsAlreadyMessage(job.output);
        }
        if (job.problem.empty()) {
            job.bytes = fileBytes(job.image);
        }
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// Whether message names image: its path as a word, after the start or a space and before the end, a space or
// one of : , ; ' (a longer path that begins with it is another file).
bool namesImage(const std::string& message, const std::string& image) {
    for (std::size_t at = message.find(image); at != std::string::npos; at = message.find(image, at + 1)) {
        std::size_t end = at + image.size();
        bool startsWord = at == 0 || message[at - 1] == ' ';
        bool endsWord = end == message.size() || std::string(" :,;'").find(message[end]) != std::string::npos;
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

// A batch's line about image: the message as the one-image form gives it where it names the image, else the
// message after the image's name.
std::string reportLine(const std::string& image, const std::string& message) {
    return namesImage(message, image) ? "kaspot: " + message : "kaspot: " + image + ": " + message;
}

// One image's rows counted into the batch's bytes, never beyond the image file's size.
class BatchRows : public RowProgress {
public:
    BatchRows(Progress& progress, std::uint64_t fileBytes) : progress_(progress), fileBytes_(fileBytes) {}

    void begin(std::uint32_t /*rows*/, std::uint64_t rowBytes) override { rowBytes_ = rowBytes; }

    void rowsDone(std::uint32_t /*done*/) override {
        std::uint64_t step = std::min(rowBytes_, fileBytes_ - counted_);
        if (step > 0) {
            counted_ += step;
            progress_.addBytes(step);
        }
    }

    void message(const std::string& line) override { progress_.message(line); }

    std::uint64_t counted() const { return counted_; }

private:
    Progress& progress_;
    std::uint64_t fileBytes_;
    std::uint64_t rowBytes_ = 0;
    std::uint64_t counted_ = 0;
};

// The failure of work as a message, empty when it succeeded: nothing may escape a worker thread.
template <typename Work>
std::string failureOf(Work work) {
    try {
        work();
        return {};
    } catch (const ExitError& error) {
        return error.what();
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "the module raised an unknown exception";
    }
}

bool convertJob(const Job& job, const ConvertOne& convert, unsigned imagesAtOnce, Progress& progress) {
    BatchRows rows(progress, job.bytes);
    progress.imageBegun(job.image);
    std::string failure = failureOf([&] {
        convert(job.image, job.output, imagesAtOnce, rows);
    });
    progress.imageDone(job.bytes, rows.counted(), !failure.empty());
    if (!failure.empty()) {
        progress.message(reportLine(job.image, failure));
    }
    return failure.empty();
}

// Runs every job, jobsAtOnce of them side by side; answers how many failed.
std::size_t runJobs(const std::vector<const Job*>& jobs, unsigned jobsAtOnce, const ConvertOne& convert,
                    Progress& progress) {
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> failed{0};
    runSideBySide(jobsAtOnce, [&] {
        for (std::size_t at = next++; at < jobs.size(); at = next++) {
            if (!convertJob(*jobs[at], convert, jobsAtOnce, progress)) {
                ++failed;
            }
        }
    });
    return failed;
}

}  // namespace

std::string outputNameFor(const std::string& image, const std::string& extension) {
    return baseName(image) + "." + extension;
}

unsigned jobsAtOnce(unsigned asked, std::size_t images) {
    unsigned wanted = asked != 0 ? asked : os::availableProcessors();
    return static_cast<unsigned>(std::min<std::size_t>({wanted, mostJobs, std::max<std::size_t>(images, 1)}));
}

int convertBatch(const std::vector<std::string>& operands, const BatchOptions& options, const ConvertOne& convert) {
    if (!os::isDirectory(options.folder)) {
        throw ExitError(exitOutputFailed, "cannot write into " + options.folder + ": it is not an existing folder");
    }
    std::vector<Job> jobs = planJobs(listImages(operands), options);
    std::vector<const Job*> runnable;
    std::uint64_t totalBytes = 0;
    for (const Job& job : jobs) {
        if (job.problem.empty()) {
            runnable.push_back(&job);
            totalBytes += job.bytes;
        }
    }
    std::size_t refused = jobs.size() - runnable.size();
    std::size_t failed = 0;
    {
        Progress progress(options.progress, true, runnable.size(), totalBytes);
        for (const Job& job : jobs) {
            if (!job.problem.empty()) {
                progress.message(reportLine(job.image, job.problem));
            }
        }
        failed = runJobs(runnable, jobsAtOnce(options.jobs, runnable.size()), convert, progress);
    }
    if (refused + failed == 0) {
        return exitSuccess;
    }
    std::string summary = "kaspot: " + std::to_string(runnable.size() - failed) + " converted, " +
                          std::to_string(refused + failed) + " not (each named above)\n";
    std::fputs(summary.c_str(), stderr);
    return exitSomeFailed;
}

}  // namespace kaspot
