// Every operation of the three interfaces defined, so that a compiler lays out and emits their tables in full;
// tests/contract/check_interface_layout.sh has each Windows compiler dump them.
#include <kaspotrd80/interfaces.h>

class KaFileStreamProbe final : public KaFileStream {
public:
    int32_t open(KaWord) override { return 0; }
    int32_t relayB() override { return 0; }
    uint32_t read(void*, uint32_t) override { return 0; }
    int32_t seek(int32_t, int32_t) override { return 0; }
    void relayC() override {}
    KaWord relayA(KaWord, KaWord) override { return 0; }
    uint32_t length() override { return 0; }
    const char* pathName() override { return ""; }
};

class KaFileAnalyzerProbe final : public KaFileAnalyzer {
public:
    KA_DESTROY_ENTRY
    int32_t identify(KaFileStream*, const char*) override { return 0; }
    const char* formatName() override { return ""; }
};

class KaFileReaderProbe final : public KaFileReader {
public:
    KA_DESTROY_ENTRY
    int32_t open(KaWord) override { return 0; }
    KaWord passA(KaWord, KaWord) override { return 0; }
};

KaFileStreamProbe streamProbe;
KaFileAnalyzerProbe analyzerProbe;
KaFileReaderProbe readerProbe;
