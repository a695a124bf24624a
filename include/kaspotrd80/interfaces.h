// The contract between a host raster application and an image file reader module: the stream the host lends,
// the analyzer and the reader the module hands out, the module's two exports and the protocol's constants.
//
// The host calls every operation by its position in the table of virtual operations, counted from 1 with the
// destructor first; the module calls the host's stream the same way. The order below is the contract: no
// operation may be moved, dropped or inserted, including the reserved ones, which a module leaves to the
// defaults. A default answers at once, reads none of its arguments and changes nothing.
//
// Binary layout. Elsewhere the interfaces have the platform's own C++ layout. On Windows they have Microsoft's,
// whichever compiler builds the module or the host: position 1 is one destructor entry taking one 32-bit flag
// (Microsoft's scalar deleting destructor), every member call is thiscall (the object in ECX on 32-bit x86, the
// callee pops its stack arguments), and reserved16 returns its record through a hidden result pointer. Microsoft's
// compiler, and clang targeting it, lay the natural declarations out so; for MinGW's compilers, whose C++ layout
// gives a virtual destructor two entries, the same layout is spelt out by hand (KA_MICROSOFT_LAYOUT_BY_HAND), and a
// class that implements the analyzer or the reader writes KA_DESTROY_ENTRY among its public members for it.
//
// Ownership: the module creates the analyzer (newKaFileAnalyzer) and every reader (createReader); each belongs to
// the host from then on, and is ended with kaRelease, which calls position 1 and so returns its storage to the
// module's allocator. Position 1 is protected on every platform, so `delete` through an interface does not
// compile: kaRelease is the one way to end an analyzer or a reader. The stream belongs to the host throughout: the
// module borrows it and never creates, copies or destroys one, nor calls its position 1; the host ends its streams
// by their own type. Texts and lists the module returns are its constants, valid while it is loaded; the host
// neither changes nor releases them.
//
// Calling order, for one image:
//   1. analyzer->identify(stream, nullptr): kaRecognised for an image of the module's format;
//   2. analyzer->createReader(stream): a reader that borrows the stream until it is ended;
//   3. reader->open(mode), once: 1 when ready; then getTag as often as needed, and readRow for rows 0, 1, 2, ...
//      in this order. Only row 0 positions the stream (a seek from its start); every later row continues where
//      the previous one left the stream, so a host must neither skip nor repeat a row, nor move the stream
//      between rows;
//   4. kaRelease(reader). The analyzer may be ended at any time: a reader never refers back to it.
//
// This header depends on nothing but <stdint.h>, so that a host without a C++ library can include it too.
#ifndef KASPOTRD80_INTERFACES_H
#define KASPOTRD80_INTERFACES_H

#include <stdint.h>

// Every member call is thiscall on 32-bit Windows; it is the default there for members of both Microsoft's
// compiler and MinGW's, and is written out so that no compiler option can change it.
#if defined(_WIN32) && (defined(_M_IX86) || defined(__i386__))
#define KA_THISCALL __thiscall
#else
#define KA_THISCALL
#endif

// Windows compilers other than Microsoft's (and clang targeting it) get Microsoft's layout spelt out: position 1 a
// plain virtual taking the flag beside a destructor that is not virtual, and reserved16's hidden result pointer an
// explicit parameter, popped by the callee with the others as Microsoft's convention does.
#if defined(_WIN32) && !defined(_MSC_VER)
#define KA_MICROSOFT_LAYOUT_BY_HAND 1
#else
#define KA_MICROSOFT_LAYOUT_BY_HAND 0
#endif

// Position 1's flag: bit 0 set returns the object's storage to the allocator of whoever made it, clear leaves the
// storage alone. Other bits are not used.
inline constexpr uint32_t kaDestroyFreesStorage = 1;

// Position 1, declared alike in the three interfaces by KA_POSITION_ONE(Interface, destroyDefinition) and
// protected in each, so that only kaRelease calls it, through KA_END_THROUGH_POSITION_ONE. Where the compiler's own
// layout is Microsoft's or the platform's, it is the virtual destructor, which `delete` calls with the flag set.
// Spelt out by hand, it is destroy: a plain virtual defined by destroyDefinition (a body, or "= 0;") that ends the
// object as its flag says and answers the object's address; a class that implements the analyzer or the reader
// defines it with KA_DESTROY_ENTRY, which is empty elsewhere.
#if KA_MICROSOFT_LAYOUT_BY_HAND
#define KA_POSITION_ONE(Interface, destroyDefinition) \
protected:                                            \
    ~Interface() = default;                           \
    virtual void* KA_THISCALL destroy(uint32_t) destroyDefinition
#define KA_END_THROUGH_POSITION_ONE(object) ((object)->destroy(kaDestroyFreesStorage))
#define KA_DESTROY_ENTRY \
    void* KA_THISCALL destroy(uint32_t flags) override { return kaDestroyEntry(this, flags); }

// Position 1 of object's class: ends object, returning its storage to the allocator that made it (`new` took it
// from this same allocator) when flags has kaDestroyFreesStorage, and answers its address.
template <class Object>
void* kaDestroyEntry(Object* object, uint32_t flags) noexcept {
    void* address = object;
    if ((flags & kaDestroyFreesStorage) != 0) {
        delete object;
    } else {
        object->~Object();
    }
    return address;
}
#else
#define KA_POSITION_ONE(Interface, destroyDefinition) \
protected:                                            \
    virtual ~Interface() = default;
#define KA_END_THROUGH_POSITION_ONE(object) (delete (object))
#define KA_DESTROY_ENTRY
#endif

// One word at the host's interface: an integer or a pointer (32 bits on the 32-bit target).
using KaWord = uintptr_t;

// A record of two 32-bit words, returned by value.
struct KaWordPair {
    uint32_t first;
    uint32_t second;
};

// What identify answers.
inline constexpr int32_t kaRecognised = 2;
inline constexpr int32_t kaNotRecognised = 0;

// The origins of KaFileStream::seek.
inline constexpr int32_t kaSeekFromStart = 0;
inline constexpr int32_t kaSeekFromCurrent = 1;

// Module kinds that moduleIdentify answers, and its answer for a reader module.
inline constexpr int32_t kaModuleKindService = 0;
inline constexpr int32_t kaModuleKindReader = 1;
inline constexpr const char kaReaderModuleKindText[] = "KA Image File Reader";

// The attributes a reader answers through getTag, numbered as TIFF 6.0 tags.
enum KaTag : uint32_t {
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
inline constexpr uint32_t kaPhotometricRgb = 2;
inline constexpr uint32_t kaPhotometricPalette = 3;

// Resolution units (tag 296), as TIFF numbers them.
inline constexpr uint32_t kaResolutionUnitNone = 1;
inline constexpr uint32_t kaResolutionUnitInch = 2;
inline constexpr uint32_t kaResolutionUnitCentimetre = 3;

// One colour map entry (tag 320): four packed bytes.
struct KaColorEntry {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t filler;  // always 255
};
static_assert(sizeof(KaColorEntry) == 4, "colour entries are read as four packed bytes");
inline constexpr uint32_t kaColorMapEntries = 256;

// The host's stream for one image file.
class KaFileStream {
    // 1: the module never calls it, and a host ends its streams by their own type; spelt out by hand, it ends
    // nothing and answers the stream's address.
    KA_POSITION_ONE(KaFileStream, { return this; })

public:
    virtual int32_t KA_THISCALL streamReserved2() { return 0; }  // 2
    virtual int32_t KA_THISCALL streamReserved3() { return 0; }  // 3
    virtual int32_t KA_THISCALL streamReserved4() { return 0; }  // 4
    virtual int32_t KA_THISCALL streamReserved5() { return 0; }  // 5
    virtual int32_t KA_THISCALL streamReserved6() { return 0; }  // 6
    // Called with the reader's open argument, unchanged; nonzero when read and seek may follow.
    virtual int32_t KA_THISCALL open(KaWord mode) = 0;  // 7
    // Relayed: the reader's passB answers what this answers. What it means is the host's matter.
    virtual int32_t KA_THISCALL relayB() = 0;  // 8
    // Copies up to count bytes from the current position, which advances by them, and answers how many it
    // copied; any answer but count fails the row being read.
    virtual uint32_t KA_THISCALL read(void* buffer, uint32_t count) = 0;  // 9
    virtual int32_t KA_THISCALL streamReserved10() { return 0; }          // 10
    // origin kaSeekFromStart counts from the start of the file, kaSeekFromCurrent from the current position.
    // The answer is not used.
    virtual int32_t KA_THISCALL seek(int32_t offset, int32_t origin) = 0;  // 11
    // Relayed: the reader's passC calls this.
    virtual void KA_THISCALL relayC() = 0;  // 12
    // Relayed: the reader's passA hands its arguments here and this answer back, unchanged.
    virtual KaWord KA_THISCALL relayA(KaWord first, KaWord second) = 0;  // 13
    virtual int32_t KA_THISCALL streamReserved14() { return 0; }         // 14
    // The file's size in bytes, as a 32-bit count.
    virtual uint32_t KA_THISCALL length() = 0;                    // 15
    virtual int32_t KA_THISCALL streamReserved16() { return 0; }  // 16
    // The image file's path with drive, directory and base name; never null. The module reads it at once and
    // opens the side files beside it (".hdr", ".clr", ".pal") itself.
    virtual const char* KA_THISCALL pathName() = 0;  // 17
};

class KaFileReader;

// Recognises files of one format and creates readers for them.
class KaFileAnalyzer {
    // 1: ends the analyzer; called through kaRelease.
    KA_POSITION_ONE(KaFileAnalyzer, = 0;)
    friend void kaRelease(KaFileAnalyzer* analyzer);

public:
    // kaRecognised when the file (name null) or the format name is recognised, kaNotRecognised when not. By
    // file, the analyzer remembers what it found for the next createReader.
    virtual int32_t KA_THISCALL identify(KaFileStream* stream, const char* name) = 0;  // 2
    // A new reader for the file of the latest identification by file, borrowing stream; null when none can be
    // made.
    virtual KaFileReader* KA_THISCALL createReader(KaFileStream* /*stream*/) { return nullptr; }  // 3
    virtual int32_t KA_THISCALL reserved4(KaWord) { return 0; }                                   // 4
    virtual const char* KA_THISCALL formatName() = 0;                                             // 5
    virtual const char* KA_THISCALL vendorName() { return nullptr; }                              // 6
    virtual const char* KA_THISCALL formatTitle() { return nullptr; }                             // 7
    // A list of extensions without the dot, ended by a null entry.
    virtual const char* const* KA_THISCALL fileExtensions() { return nullptr; }  // 8
    virtual const char* KA_THISCALL legalNotice() { return nullptr; }            // 9
    virtual int32_t KA_THISCALL reserved10(KaWord, KaWord) { return 0; }         // 10
    virtual int32_t KA_THISCALL reserved11(KaWord, KaWord) { return 0; }         // 11
    virtual int32_t KA_THISCALL reserved12(KaWord, KaWord) { return 0; }         // 12
    virtual int32_t KA_THISCALL reserved13(KaWord) { return 0; }                 // 13
    virtual int32_t KA_THISCALL reserved14(KaWord) { return 0; }                 // 14
};

// Describes and delivers one image.
class KaFileReader {
    // 1: ends the reader; called through kaRelease.
    KA_POSITION_ONE(KaFileReader, = 0;)
    friend void kaRelease(KaFileReader* reader);

public:
    // 1 when the reader is ready for getTag and readRow, 0 when not; mode goes to the stream's open unchanged.
    virtual int32_t KA_THISCALL open(KaWord mode) = 0;  // 2
    // The pass-throughs reach the host's own stream through the reader: passA calls relayA, passB relayB and
    // passC relayC, with arguments and answers unchanged.
    virtual KaWord KA_THISCALL passA(KaWord first, KaWord second) = 0;  // 3
    virtual int32_t KA_THISCALL passB() { return 1; }                   // 4
    virtual void KA_THISCALL passC() {}                                 // 5
    virtual int32_t KA_THISCALL reserved6() { return 0; }               // 6
    virtual int32_t KA_THISCALL reserved7() { return 0; }               // 7
    virtual int32_t KA_THISCALL reserved8(KaWord) { return 0; }         // 8
    // 1 when row was delivered into buffer, 0 when not. Rows come in order from 0: row 0 seeks the stream to
    // the image's first row, and each later row reads on from where the previous one ended.
    virtual int32_t KA_THISCALL readRow(int32_t /*row*/, uint8_t* /*buffer*/) { return 0; }  // 9
    virtual int32_t KA_THISCALL reserved10(KaWord, KaWord) { return 0; }                     // 10
    // 1 when the tag (a KaTag) is answered into *out, 0 with *out untouched when not.
    virtual int32_t KA_THISCALL getTag(uint32_t /*tag*/, KaWord* /*out*/) { return 0; }  // 11
    virtual int32_t KA_THISCALL reserved12(KaWord, KaWord) { return 0; }                 // 12
    virtual int32_t KA_THISCALL reserved13(KaWord, KaWord, KaWord) { return 0; }         // 13
    virtual int32_t KA_THISCALL reserved14(KaWord, KaWord) { return 0; }                 // 14
    virtual int32_t KA_THISCALL reserved15(KaWord) { return 0; }                         // 15
#if KA_MICROSOFT_LAYOUT_BY_HAND
    // 16: the caller passes where the record goes; the default writes two zero words there and answers the address.
    virtual KaWordPair* KA_THISCALL reserved16(KaWordPair* result) {
        *result = KaWordPair{0, 0};
        return result;
    }
#else
    virtual KaWordPair KA_THISCALL reserved16() { return KaWordPair{0, 0}; }  // 16
#endif
};

// Ends an analyzer or a reader the module made, returning its storage to the module's allocator; null is left
// alone. The one way to end them on every platform: it calls position 1 with kaDestroyFreesStorage.
inline void kaRelease(KaFileAnalyzer* analyzer) {
    if (analyzer != nullptr) {
        KA_END_THROUGH_POSITION_ONE(analyzer);
    }
}

inline void kaRelease(KaFileReader* reader) {
    if (reader != nullptr) {
        KA_END_THROUGH_POSITION_ONE(reader);
    }
}

// kaRelease as a deleter, for std::unique_ptr<KaFileReader, KaReleaser> and the like.
struct KaReleaser {
    void operator()(KaFileAnalyzer* analyzer) const { kaRelease(analyzer); }
    void operator()(KaFileReader* reader) const { kaRelease(reader); }
};

// The module's two exports, found by these plain names.
inline constexpr const char kaModuleIdentifyExport[] = "moduleIdentify";
inline constexpr const char kaNewFileAnalyzerExport[] = "newKaFileAnalyzer";
extern "C" {
// The module's kind as text for kind (kaModuleKindService, kaModuleKindReader), or null for any other.
using KaModuleIdentifyFunction = const char* (*)(int32_t kind);
// A new analyzer, or null when none can be made.
using KaNewFileAnalyzerFunction = KaFileAnalyzer* (*)();
}

#endif  // KASPOTRD80_INTERFACES_H
