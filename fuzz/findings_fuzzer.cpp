// Fuzzes what kaspot check reads of an image's files: one input split into the image's ".hdr", colour files,
// ".stx" and ".bil" bytes, written to a temporary directory, then every finding of the image (checkImage), and
// the header questions every host asks before an open (header_check.h) over an exact-size copy of the header.
//
// An input is split on marker lines "***NEWFILE***:scene.bil" (also "scene.clr", "scene.pal", "scene.stx", and
// "scene.HDR", "scene.CLR" and "SCENE.STX" under other letter case); the bytes before the first marker are the
// header "scene.hdr", which is not written when there are none, so that "scene.HDR" may stand alone. Other names
// are ignored. The image file is written, empty, when the input has none.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "host/header_check.h"
#include "host/image_findings.h"

namespace {

const std::vector<std::string> sideFileNames = {"scene.hdr", "scene.HDR", "scene.clr", "scene.CLR",
                                                "scene.pal", "scene.stx", "SCENE.STX", "scene.bil"};
constexpr const char* headerName = "scene.hdr";
constexpr const char* imageName = "scene.bil";

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "findings fuzzer: %s\n", what.c_str());
    std::abort();
}

// One directory for the whole run, removed at exit.
const kaspotrd::fuzz::ScratchDirectory& scratch() {
    static kaspotrd::fuzz::ScratchDirectory directory("kaspotrd-findings-fuzz");
    return directory;
}

void writeFiles(std::vector<kaspotrd::fuzz::NamedFile> files) {
    if (files.front().name == headerName && files.front().bytes.empty()) {
        files.erase(files.begin());
    }
    scratch().replaceFiles(sideFileNames, files);
    std::ofstream(scratch().path(imageName), std::ios::binary | std::ios::app);
}

// A finding is one line with a code, as kaspot check prints it.
void checkFindings(const std::vector<kaspotrd::host::Finding>& findings) {
    for (const kaspotrd::host::Finding& finding : findings) {
        if (finding.code.empty() || finding.message.empty()) {
            fault("a finding without code or message: " + finding.code);
        }
        if (finding.message.find('\n') != std::string::npos) {
            fault("the finding " + finding.code + " spans lines");
        }
    }
}

void checkImageFiles() {
    std::vector<kaspotrd::host::Finding> findings;
    kaspotrd::host::Failure failure;
    if (kaspotrd::host::checkImage(scratch().path(imageName), findings, failure)) {
        checkFindings(findings);
    } else if (failure.message.empty()) {
        fault("a check failed without a reason");
    }
}

// The header questions over its bytes alone, with a zero after them, as the header readers give the text.
void askOfHeader(const std::vector<std::uint8_t>& header, std::uint64_t imageSize) {
    const kaspotrd::fuzz::ZeroTerminatedCopy text(header.data(), header.size());
    const auto length = static_cast<std::int32_t>(text.size());
    kaspotrd::host::encodingRefusal(text.text(), length);
    kaspotrd::host::threeBandRowsFit(text.text(), length, imageSize);
    kaspotrd::host::deliveredRowBytes(text.text(), length);
    kaspotrd::host::describedLength(text.text(), length);
    kaspotrd::host::openRefusal(text.text(), length);
}

const std::vector<std::uint8_t>* fileNamed(const std::vector<kaspotrd::fuzz::NamedFile>& files, const char* name) {
    for (const kaspotrd::fuzz::NamedFile& file : files) {
        if (file.name == name) {
            return &file.bytes;
        }
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) {
        return 0;  // a header is read up to 1 MiB
    }
    const std::vector<kaspotrd::fuzz::NamedFile> files = kaspotrd::fuzz::splitInput(data, size, headerName);
    writeFiles(files);
    checkImageFiles();
    const std::vector<std::uint8_t>* image = fileNamed(files, imageName);
    if (const std::vector<std::uint8_t>* header = fileNamed(files, headerName)) {
        askOfHeader(*header, image ? image->size() : 0);
    }
    if (image) {
        kaspotrd::host::foreignSignature(image->data(), image->size());
    }
    return 0;
}
