// kaspot check: what in each image's files could make a reader show it wrongly, one finding a line, as text or
// as one JSON object a line.
#include <iostream>
#include <string>
#include <vector>

#include "batch/image_list.h"
#include "cli/check_options.h"
#include "cli/commands.h"
#include "cli/host_edge.h"
#include "host/image_findings.h"
#include "host/printable_text.h"
#include "report/json_writer.h"
#include "system/exit_error.h"
#include "system/os.h"

namespace kaspot {

namespace {

// Checks the images named on the command line, prints what was found in each and sums the outcomes
// up in the exit code. runCheck gets a CheckReport for each image from checkOne, or fills one
// itself for a folder that gave no image, and passes it to print, which picks text or JSON. A
// report with a failure prints its reason in place of findings in both forms. A single operand
// that is not a folder has its own path, where a failure ends the command; otherwise the loop goes
// on to the next image.
struct CheckReport {
    std::string image;
    std::vector<host::Finding> findings;
    host::Failure failure;  // why the image could not be checked; Status::ok when it was
};

void printText(const CheckReport& report) {
    using kaspotrd::host::printableText;
    const std::string image = printableText(report.image);
    // A finding can have the severity "error" too, so a failed check ends in "(unchecked)" where a
    // finding ends in its code.
    if (report.failure.status != host::Status::ok) {
        std::cout << image << ": error: " << printableText(report.failure.message) << " (unchecked)\n";
        return;
    }
    if (report.findings.empty()) {
        std::cout << image << ": no findings\n";
    }
    for (const host::Finding& finding : report.findings) {
        std::cout << image << ": " << host::severityName(finding.severity) << ": " << printableText(finding.message)
                  << " (" << finding.code << ")\n";
    }
}

void printJson(const CheckReport& report) {
    JsonWriter json;
    json.beginObject();
    json.string("image", os::pathAsUtf8(report.image).c_str());
    // An object has either "error" or "findings", never both; "findings" is written even when the
    // list is empty, so a checked image can be told by that key.
    if (report.failure.status != host::Status::ok) {
        json.string("error", os::pathAsUtf8(report.failure.message).c_str());
    } else {
        json.beginArray("findings");
        for (const host::Finding& finding : report.findings) {
            json.beginObject();
            json.string("severity", host::severityName(finding.severity));
            json.string("code", finding.code.c_str());
            json.string("message", os::pathAsUtf8(finding.message).c_str());
            json.endObject();
        }
        json.endArray();
    }
    json.endObject();
    std::cout << json.text() << "\n";
}

void print(const CheckReport& report, bool json) {
    if (json) {
        printJson(report);
    } else {
        printText(report);
    }
    // A stream that failed stays failed, so this one test also catches the writes made before it.
    // Without it a full disk or a closed pipe could pass for a successful check.
    if (!std::cout.flush()) {
        throw standardOutputFailure(os::lastCError());
    }
}

// The failure is not looked at here: callers test its status on their own.
bool graverThanNote(const CheckReport& report) {
    for (const host::Finding& finding : report.findings) {
        if (finding.severity != host::Severity::note) {
            return true;
        }
    }
    return false;
}

CheckReport checkOne(const std::string& image) {
    CheckReport report;
    report.image = image;
    host::checkImage(image, report.findings, report.failure);
    return report;
}

}  // namespace

int runCheck(const Arguments& arguments) {
    CheckOptions options = parseCheckOptions(arguments);
    if (options.help) {
        std::cout << checkUsage();
        return exitSuccess;
    }
    // One image alone that cannot be checked ends with its own code, its reason on standard error alone.
    if (options.images.size() == 1 && !os::isDirectory(options.images.front())) {
        CheckReport report = checkOne(options.images.front());
        if (report.failure.status != host::Status::ok) {
            // The JSON object goes out before raise ends the command, so a program reading
            // standard output gets the reason as well.
            if (options.json) {
                print(report, true);
            }
            raise(report.failure);
        }
        print(report, options.json);
        return graverThanNote(report) ? exitCheckFindings : exitSuccess;
    }
    std::size_t failed = 0;
    bool findings = false;
    for (const ListedImage& item : listImages(options.images)) {
        CheckReport report;
        report.image = item.path;
        if (!item.problem.empty()) {
            report.failure = {host::Status::imageUnreadable, item.path + ": " + item.problem};
        } else {
            report = checkOne(item.path);
        }
        // print flushes standard output before the line below goes to standard error, which keeps
        // the two in order when both reach the same terminal.
        print(report, options.json);
        findings = findings || graverThanNote(report);
        if (report.failure.status != host::Status::ok) {
            ++failed;
            std::cerr << "kaspot: " << kaspotrd::host::printableText(report.failure.message) << "\n";
        }
    }
    // A failed check outweighs findings: with one image that has a warning and another that cannot
    // be read, the code is exitSomeFailed, not exitCheckFindings.
    return failed != 0 ? exitSomeFailed : findings ? exitCheckFindings : exitSuccess;
}

}  // namespace kaspot
