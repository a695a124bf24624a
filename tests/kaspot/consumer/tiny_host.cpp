// Loads the installed module and asks it about one image through the installed interface header, and reads
// the image's layout from its header by the installed rules library, as a host that reads the file itself does.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <kaspotrd80/interfaces.h>
#include <kaspotrd_rules/raster_layout.h>
#include <kaspotrd_rules/row_plan.h>
#include <kaspotrd_rules/side_files.h>

namespace {

class WholeFileStream : public KaFileStream {
public:
    explicit WholeFileStream(const char* path) : path_(path) {
        struct stat status = {};
        size_ = ::stat(path, &status) == 0 ? static_cast<std::uint32_t>(status.st_size) : 0;
    }
    std::int32_t open(KaWord) override { return 1; }
    std::int32_t relayB() override { return 1; }
    std::uint32_t read(void*, std::uint32_t) override { return 0; }
    std::int32_t seek(std::int32_t, std::int32_t) override { return 0; }
    void relayC() override {}
    KaWord relayA(KaWord, KaWord) override { return 0; }
    std::uint32_t length() override { return size_; }
    const char* pathName() override { return path_.c_str(); }

private:
    std::string path_;
    std::uint32_t size_ = 0;
};

// The header beside image, found as the module finds it, and the bytes the module delivers for each of its
// rows; false when it cannot be read.
bool describeLayout(const char* image) {
    std::optional<std::string> headerPath = kaspotrd::rules::existingSidePath(image, kaspotrd::rules::headerExtension);
    std::ifstream file(headerPath.value_or(std::string()), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    kaspotrd::rules::RasterLayout layout;
    if (!file || text.size() > kaspotrd::rules::maxSideFileBytes ||
        !kaspotrd::rules::readLayout(text.c_str(), static_cast<std::int32_t>(text.size()), layout)) {
        return false;
    }
    std::optional<kaspotrd::rules::RowLayout> rows = kaspotrd::rules::planRows(layout);
    std::printf("%s: %d x %d, %u bytes a row\n", image, layout.width, layout.height,
                rows ? kaspotrd::rules::deliveredRowBytes(*rows) : 0u);
    return rows.has_value();
}

}  // namespace

int main(int argc, char** argv) {
    void* module = argc == 2 ? dlopen(MODULE_PATH, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (module == nullptr) {
        std::fprintf(stderr, "usage: tiny_host IMAGE (module %s)\n", MODULE_PATH);
        return 1;
    }
    auto identify = reinterpret_cast<KaModuleIdentifyFunction>(dlsym(module, kaModuleIdentifyExport));
    auto newAnalyzer = reinterpret_cast<KaNewFileAnalyzerFunction>(dlsym(module, kaNewFileAnalyzerExport));
    if (identify == nullptr || newAnalyzer == nullptr ||
        std::strcmp(identify(kaModuleKindReader), kaReaderModuleKindText)) {
        std::fprintf(stderr, "%s is not the image reader module\n", MODULE_PATH);
        return 1;
    }
    KaFileAnalyzer* analyzer = newAnalyzer();
    WholeFileStream stream(argv[1]);
    int answer = analyzer->identify(&stream, nullptr);
    kaRelease(analyzer);
    dlclose(module);
    std::printf("%s: identify answered %d\n", argv[1], answer);
    return answer == kaRecognised && describeLayout(argv[1]) ? 0 : 1;
}
