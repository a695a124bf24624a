// Loads the installed module and asks it about one image through the installed interface header.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <kaspotrd80/interfaces.h>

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
    return answer == kaRecognised ? 0 : 1;
}
