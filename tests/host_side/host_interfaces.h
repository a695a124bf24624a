// A host's own copy of the plug-in interfaces, written from the interface contract alone, under its own names.
//
// The end-to-end tests call the loaded module only through these declarations, as a host built separately
// would: if an operation of the module's interfaces moved, these calls would land on the wrong one.
#ifndef KASPOTRD_TESTS_HOST_INTERFACES_H
#define KASPOTRD_TESTS_HOST_INTERFACES_H

#include <cstdint>

namespace host {

using Word = std::uintptr_t;
struct WordPair {
    std::uint32_t first;
    std::uint32_t second;
};

class Stream {
public:
    virtual ~Stream() {}
    virtual std::int32_t slot2() { return 0; }
    virtual std::int32_t slot3() { return 0; }
    virtual std::int32_t slot4() { return 0; }
    virtual std::int32_t slot5() { return 0; }
    virtual std::int32_t slot6() { return 0; }
    virtual std::int32_t open(Word mode) = 0;
    virtual std::int32_t relayB() = 0;
    virtual std::uint32_t read(void* buffer, std::uint32_t count) = 0;
    virtual std::int32_t slot10() { return 0; }
    virtual std::int32_t seek(std::int32_t offset, std::int32_t origin) = 0;
    virtual void relayC() = 0;
    virtual Word relayA(Word first, Word second) = 0;
    virtual std::int32_t slot14() { return 0; }
    virtual std::uint32_t length() = 0;
    virtual std::int32_t slot16() { return 0; }
    virtual const char* pathName() = 0;
};

class Reader;

class Analyzer {
public:
    virtual ~Analyzer() {}
    virtual std::int32_t identify(Stream* stream, const char* name) = 0;
    virtual Reader* createReader(Stream* stream) = 0;
    virtual std::int32_t slot4(Word) = 0;
    virtual const char* formatName() = 0;
    virtual const char* vendorName() = 0;
    virtual const char* formatTitle() = 0;
    virtual const char* const* fileExtensions() = 0;
    virtual const char* legalNotice() = 0;
    virtual std::int32_t slot10(Word, Word) = 0;
    virtual std::int32_t slot11(Word, Word) = 0;
    virtual std::int32_t slot12(Word, Word) = 0;
    virtual std::int32_t slot13(Word) = 0;
    virtual std::int32_t slot14(Word) = 0;
};

class Reader {
public:
    virtual ~Reader() {}
    virtual std::int32_t open(Word mode) = 0;
    virtual Word passA(Word first, Word second) = 0;
    virtual std::int32_t passB() = 0;
    virtual void passC() = 0;
    virtual std::int32_t slot6() = 0;
    virtual std::int32_t slot7() = 0;
    virtual std::int32_t slot8(Word) = 0;
    virtual std::int32_t readRow(std::int32_t row, std::uint8_t* buffer) = 0;
    virtual std::int32_t slot10(Word, Word) = 0;
    virtual std::int32_t getTag(std::uint32_t tag, Word* out) = 0;
    virtual std::int32_t slot12(Word, Word) = 0;
    virtual std::int32_t slot13(Word, Word, Word) = 0;
    virtual std::int32_t slot14(Word, Word) = 0;
    virtual std::int32_t slot15(Word) = 0;
    virtual WordPair slot16() = 0;
};

using ModuleIdentify = const char* (*)(std::int32_t);
using NewAnalyzer = Analyzer* (*)();

}  // namespace host

#endif  // KASPOTRD_TESTS_HOST_INTERFACES_H
