// The contract between a host raster application and an image file reader module: the stream the host lends,
// the analyzer and the reader the module hands out, the module's two exports and the protocol's constants.
//
// The host calls every operation by its position in the table of virtual operations, counted from 1 with the
// destructor first; the module calls the host's stream the same way. The order below is the contract: no
// operation may be moved, dropped or inserted, including the reserved ones, which a module leaves to the
// defaults. A default answers at once, reads none of its arguments and changes nothing.
//
// Ownership: the module creates the analyzer (newKaFileAnalyzer) and every reader (createReader); each belongs to
// the host from then on, and is ended through position 1, which returns its storage to the module's allocator.
// The stream belongs to the host throughout: the module borrows it and never creates, copies or destroys one.
// Texts and lists the module returns are its constants, valid while it is loaded; the host neither changes nor
// releases them.
//
// Calling order, for one image:
//   1. analyzer->identify(stream, nullptr): kaRecognised for an image of the module's format;
//   2. analyzer->createReader(stream): a reader that borrows the stream until it is destroyed;
//   3. reader->open(mode), once: 1 when ready; then getTag as often as needed, and readRow for rows 0, 1, 2, ...
//      in this order. Only row 0 positions the stream (a seek from its start); every later row continues where
//      the previous one left the stream, so a host must neither skip nor repeat a row, nor move the stream
//      between rows;
//   4. the reader's end. The analyzer may end at any time: a reader never refers back to it.
//
// This header depends on nothing but the C++ standard library.
#ifndef KASPOTRD80_INTERFACES_H
#define KASPOTRD80_INTERFACES_H

#include <cstdint>

// One word at the host's interface: an integer or a pointer (32 bits on the 32-bit target).
using KaWord = std::uintptr_t;

// A record of two 32-bit words, returned by value.
struct KaWordPair {
    std::uint32_t first;
    std::uint32_t second;
};

// What identify answers.
inline constexpr std::int32_t kaRecognised = 2;
inline constexpr std::int32_t kaNotRecognised = 0;

// The origins of KaFileStream::seek.
inline constexpr std::int32_t kaSeekFromStart = 0;
inline constexpr std::int32_t kaSeekFromCurrent = 1;

// Module kinds that moduleIdentify answers, and its answer for a reader module.
inline constexpr std::int32_t kaModuleKindService = 0;
inline constexpr std::int32_t kaModuleKindReader = 1;
inline constexpr const char kaReaderModuleKindText[] = "KA Image File Reader";

// The attributes a reader answers through getTag, numbered as TIFF 6.0 tags.
enum KaTag : std::uint32_t {
    kaTagImageWidth = 256,                 // integer
    kaTagImageLength = 257,                // integer: the row count
    kaTagBitsPerSample = 258,              // integer
    kaTagPhotometricInterpretation = 262,  // integer: one of the photometric kinds below
    kaTagSamplesPerPixel = 277,            // integer: the band count
    kaTagXResolution = 282,                // a 32-bit float's bits, pixels per resolution unit across
    kaTagYResolution = 283,                // a 32-bit float's bits, pixels per resolution unit down
    kaTagResolutionUnit = 296,             // integer: one of the resolution units below
    kaTagColorMap = 320,                   // pointer to kaColorMapEntries KaColorEntry, read in place
};

// Photometric kinds (tag 262), as TIFF numbers them.
inline constexpr std::uint32_t kaPhotometricRgb = 2;
inline constexpr std::uint32_t kaPhotometricPalette = 3;

// Resolution units (tag 296), as TIFF numbers them.
inline constexpr std::uint32_t kaResolutionUnitNone = 1;
inline constexpr std::uint32_t kaResolutionUnitInch = 2;
inline constexpr std::uint32_t kaResolutionUnitCentimetre = 3;

// One colour map entry (tag 320): four packed bytes.
struct KaColorEntry {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    std::uint8_t filler;  // always 255
};
static_assert(sizeof(KaColorEntry) == 4, "colour entries are read as four packed bytes");
inline constexpr std::uint32_t kaColorMapEntries = 256;

// The host's stream for one image file.
class KaFileStream {
public:
    virtual ~KaFileStream() = default;                    // 1
    virtual std::int32_t streamReserved2() { return 0; }  // 2
    virtual std::int32_t streamReserved3() { return 0; }  // 3
    virtual std::int32_t streamReserved4() { return 0; }  // 4
    virtual std::int32_t streamReserved5() { return 0; }  // 5
    virtual std::int32_t streamReserved6() { return 0; }  // 6
    // Called with the reader's open argument, unchanged; nonzero when read and seek may follow.
    virtual std::int32_t open(KaWord mode) = 0;  // 7
    // Relayed: the reader's passB answers what this answers. What it means is the host's matter.
    virtual std::int32_t relayB() = 0;  // 8
    // Copies up to count bytes from the current position, which advances by them, and answers how many it
    // copied; any answer but count fails the row being read.
    virtual std::uint32_t read(void* buffer, std::uint32_t count) = 0;  // 9
    virtual std::int32_t streamReserved10() { return 0; }               // 10
    // origin kaSeekFromStart counts from the start of the file, kaSeekFromCurrent from the current position.
    // The answer is not used.
    virtual std::int32_t seek(std::int32_t offset, std::int32_t origin) = 0;  // 11
    // Relayed: the reader's passC calls this.
    virtual void relayC() = 0;  // 12
    // Relayed: the reader's passA hands its arguments here and this answer back, unchanged.
    virtual KaWord relayA(KaWord first, KaWord second) = 0;  // 13
    virtual std::int32_t streamReserved14() { return 0; }    // 14
    // The file's size in bytes, as a 32-bit count.
    virtual std::uint32_t length() = 0;                    // 15
    virtual std::int32_t streamReserved16() { return 0; }  // 16
    // The image file's path with drive, directory and base name; never null. The module reads it at once and
    // opens the side files beside it (".hdr", ".clr", ".pal") itself.
    virtual const char* pathName() = 0;  // 17
};

class KaFileReader;

// Recognises files of one format and creates readers for them.
class KaFileAnalyzer {
public:
    virtual ~KaFileAnalyzer() = default;  // 1
    // kaRecognised when the file (name null) or the format name is recognised, kaNotRecognised when not. By
    // file, the analyzer remembers what it found for the next createReader.
    virtual std::int32_t identify(KaFileStream* stream, const char* name) = 0;  // 2
    // A new reader for the file of the latest identification by file, borrowing stream; null when none can be
    // made.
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
    // 1 when the reader is ready for getTag and readRow, 0 when not; mode goes to the stream's open unchanged.
    virtual std::int32_t open(KaWord mode) = 0;  // 2
    // The pass-throughs reach the host's own stream through the reader: passA calls relayA, passB relayB and
    // passC relayC, with arguments and answers unchanged.
    virtual KaWord passA(KaWord first, KaWord second) = 0;  // 3
    virtual std::int32_t passB() { return 1; }              // 4
    virtual void passC() {}                                 // 5
    virtual std::int32_t reserved6() { return 0; }          // 6
    virtual std::int32_t reserved7() { return 0; }          // 7
    virtual std::int32_t reserved8(KaWord) { return 0; }    // 8
    // 1 when row was delivered into buffer, 0 when not. Rows come in order from 0: row 0 seeks the stream to
    // the image's first row, and each later row reads on from where the previous one ended.
    virtual std::int32_t readRow(std::int32_t /*row*/, std::uint8_t* /*buffer*/) { return 0; }  // 9
    virtual std::int32_t reserved10(KaWord, KaWord) { return 0; }                               // 10
    // 1 when the tag (a KaTag) is answered into *out, 0 with *out untouched when not.
    virtual std::int32_t getTag(std::uint32_t /*tag*/, KaWord* /*out*/) { return 0; }  // 11
    virtual std::int32_t reserved12(KaWord, KaWord) { return 0; }                      // 12
    virtual std::int32_t reserved13(KaWord, KaWord, KaWord) { return 0; }              // 13
    virtual std::int32_t reserved14(KaWord, KaWord) { return 0; }                      // 14
    virtual std::int32_t reserved15(KaWord) { return 0; }                              // 15
    virtual KaWordPair reserved16() { return KaWordPair{0, 0}; }                       // 16
};

// The module's two exports, found by these plain names.
inline constexpr const char kaModuleIdentifyExport[] = "moduleIdentify";
inline constexpr const char kaNewFileAnalyzerExport[] = "newKaFileAnalyzer";
extern "C" {
// The module's kind as text for kind (kaModuleKindService, kaModuleKindReader), or null for any other.
using KaModuleIdentifyFunction = const char* (*)(std::int32_t kind);
// A new analyzer, or null when none can be made.
using KaNewFileAnalyzerFunction = KaFileAnalyzer* (*)();
}

#endif  // KASPOTRD80_INTERFACES_H
