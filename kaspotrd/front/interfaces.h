// The host's plug-in interfaces: the stream the host lends, the analyzer and the reader the module hands out.
//
// The host calls every operation by its position in the table of virtual operations, counted from 1 with the
// destructor first. The order below is the contract: no operation may be moved, dropped or inserted, including
// the reserved ones. Defaults answer at once, read none of their arguments and change nothing.
#ifndef KASPOTRD_FRONT_INTERFACES_H
#define KASPOTRD_FRONT_INTERFACES_H

#include <cstdint>

// One word at the host's interface: an integer or a pointer (32 bits on the 32-bit target).
using KaWord = std::uintptr_t;

// A record of two 32-bit words, returned by value.
struct KaWordPair {
    std::uint32_t first;
    std::uint32_t second;
};

// The host's stream for one image file. The module only borrows it and never creates, copies or destroys one.
class KaFileStream {
public:
    virtual ~KaFileStream() = default;                    // 1
    virtual std::int32_t streamReserved2() { return 0; }  // 2
    virtual std::int32_t streamReserved3() { return 0; }  // 3
    virtual std::int32_t streamReserved4() { return 0; }  // 4
    virtual std::int32_t streamReserved5() { return 0; }  // 5
    virtual std::int32_t streamReserved6() { return 0; }  // 6
    // Nonzero when read and seek may follow.
    virtual std::int32_t open(KaWord mode) = 0;  // 7
    virtual std::int32_t relayB() = 0;           // 8
    // Copies up to count bytes from the current position and answers how many it copied.
    virtual std::uint32_t read(void* buffer, std::uint32_t count) = 0;  // 9
    virtual std::int32_t streamReserved10() { return 0; }               // 10
    // Origin 0 counts from the start of the file, origin 1 from the current position.
    virtual std::int32_t seek(std::int32_t offset, std::int32_t origin) = 0;  // 11
    virtual void relayC() = 0;                                                // 12
    virtual KaWord relayA(KaWord first, KaWord second) = 0;                   // 13
    virtual std::int32_t streamReserved14() { return 0; }                     // 14
    // The file's size in bytes, as a 32-bit count.
    virtual std::uint32_t length() = 0;                    // 15
    virtual std::int32_t streamReserved16() { return 0; }  // 16
    // The image file's path; never null.
    virtual const char* pathName() = 0;  // 17
};

class KaFileReader;

// Recognises files of one format and creates readers for them.
class KaFileAnalyzer {
public:
    virtual ~KaFileAnalyzer() = default;  // 1
    // 2 when the file (name null) or the format name is recognised, 0 when not.
    virtual std::int32_t identify(KaFileStream* stream, const char* name) = 0;        // 2
    virtual KaFileReader* createReader(KaFileStream* /*stream*/) { return nullptr; }  // 3
    virtual std::int32_t reserved4(KaWord) { return 0; }                              // 4
    virtual const char* formatName() = 0;                                             // 5
    virtual const char* vendorName() { return nullptr; }                              // 6
    virtual const char* formatTitle() { return nullptr; }                             // 7
    // A list of extensions without the dot, ended by a null entry.
    virtual const char* const* fileExtensions() { return nullptr; }  // 8
    virtual const char* legalNotice() { return nullptr; }            // 9
    virtual std::int32_t reserved10(KaWord, KaWord) { return 0; }    // 10
    virtual std::int32_t reserved11(KaWord, KaWord) { return 0; }    // 11
    virtual std::int32_t reserved12(KaWord, KaWord) { return 0; }    // 12
    virtual std::int32_t reserved13(KaWord) { return 0; }            // 13
    virtual std::int32_t reserved14(KaWord) { return 0; }            // 14
};

// Describes and delivers one image.
class KaFileReader {
public:
    virtual ~KaFileReader() = default;  // 1
    // 1 when the reader is ready for getTag and readRow, 0 when not; mode goes to the stream's open.
    virtual std::int32_t open(KaWord mode) = 0;             // 2
    virtual KaWord passA(KaWord first, KaWord second) = 0;  // 3
    virtual std::int32_t passB() { return 1; }              // 4
    virtual void passC() {}                                 // 5
    virtual std::int32_t reserved6() { return 0; }          // 6
    virtual std::int32_t reserved7() { return 0; }          // 7
    virtual std::int32_t reserved8(KaWord) { return 0; }    // 8
    // 1 when row (first row 0) was delivered into buffer, 0 when not.
    virtual std::int32_t readRow(std::int32_t /*row*/, std::uint8_t* /*buffer*/) { return 0; }  // 9
    virtual std::int32_t reserved10(KaWord, KaWord) { return 0; }                               // 10
    // 1 when the TIFF tag is answered into *out (an integer, a float's bits in the low half, or a pointer).
    virtual std::int32_t getTag(std::uint32_t /*tag*/, KaWord* /*out*/) { return 0; }  // 11
    virtual std::int32_t reserved12(KaWord, KaWord) { return 0; }                      // 12
    virtual std::int32_t reserved13(KaWord, KaWord, KaWord) { return 0; }              // 13
    virtual std::int32_t reserved14(KaWord, KaWord) { return 0; }                      // 14
    virtual std::int32_t reserved15(KaWord) { return 0; }                              // 15
    virtual KaWordPair reserved16() { return KaWordPair{0, 0}; }                       // 16
};

// The module's two exports, found by these plain names.
extern "C" {
using KaModuleIdentifyFunction = const char* (*)(std::int32_t kind);
using KaNewFileAnalyzerFunction = KaFileAnalyzer* (*)();
}

// Module kinds that moduleIdentify answers.
inline constexpr std::int32_t kaModuleKindService = 0;
inline constexpr std::int32_t kaModuleKindReader = 1;

#endif  // KASPOTRD_FRONT_INTERFACES_H
