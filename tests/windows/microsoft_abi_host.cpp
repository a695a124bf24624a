// A host built with Microsoft's C++ layout and calling conventions (clang for i686-pc-windows-msvc, linked by
// MinGW), run under Wine against kaspotrd80.dll: it calls every position of the analyzer and the reader through
// <kaspotrd80/interfaces.h> as such a host sees it, lends its own stream over a real file, reads the samples and
// row-layout fixtures byte for byte against the file's bytes, checks the stack pointer around every call and ends
// every object through position 1. It uses no C++ library and no Microsoft header: the few system and C library
// functions it calls are declared here.
//
// Usage: microsoft_abi_host MODULE SAMPLES_DIR. The last line is "microsoft-abi host: all checks passed" only
// when every check passed.
#include <kaspotrd80/interfaces.h>

using Size = decltype(sizeof 0);

extern "C" {
// Win32, stdcall.
__declspec(dllimport) void* __stdcall LoadLibraryA(const char* name);
__declspec(dllimport) void* __stdcall GetProcAddress(void* module, const char* name);
__declspec(dllimport) int __stdcall FreeLibrary(void* module);
__declspec(dllimport) void* __stdcall CreateFileA(const char* name, uint32_t access, uint32_t share, void* security,
                                                  uint32_t disposition, uint32_t flags, void* templateFile);
__declspec(dllimport) int __stdcall ReadFile(void* file, void* buffer, uint32_t count, uint32_t* done, void* overlap);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* buffer, uint32_t count, uint32_t* done,
                                              void* overlap);
__declspec(dllimport) uint32_t __stdcall SetFilePointer(void* file, int32_t low, int32_t* high, uint32_t method);
__declspec(dllimport) uint32_t __stdcall GetFileSize(void* file, uint32_t* high);
__declspec(dllimport) int __stdcall CloseHandle(void* handle);
__declspec(dllimport) uint32_t __stdcall GetTempPathA(uint32_t size, char* buffer);
__declspec(dllimport) uint32_t __stdcall GetCurrentProcessId();
__declspec(dllimport) uint32_t __stdcall GetTickCount();
__declspec(dllimport) int __stdcall CreateDirectoryA(const char* name, void* security);
__declspec(dllimport) int __stdcall RemoveDirectoryA(const char* name);
__declspec(dllimport) int __stdcall DeleteFileA(const char* name);
__declspec(dllimport) void __stdcall RaiseException(uint32_t code, uint32_t flags, uint32_t count,
                                                    const uintptr_t* arguments);
// msvcrt, cdecl.
void* __cdecl malloc(Size size);
void __cdecl free(void* block);
int __cdecl vprintf(const char* format, __builtin_va_list arguments);
int __cdecl fflush(void* stream);
int __cdecl strcmp(const char* left, const char* right);
const char* __cdecl strstr(const char* text, const char* part);
Size __cdecl strlen(const char* text);
int __cdecl memcmp(const void* left, const void* right, Size count);
void* __cdecl memset(void* block, int value, Size count);
}

// The stream's virtual destructor is emitted with a scalar deleting destructor that may free through these.
void operator delete(void* block) noexcept { free(block); }
void operator delete(void* block, Size) noexcept { free(block); }

namespace {

constexpr uint32_t genericRead = 0x80000000u;
constexpr uint32_t genericWrite = 0x40000000u;
constexpr uint32_t shareRead = 1;
constexpr uint32_t createAlways = 2;
constexpr uint32_t openExisting = 3;
constexpr uint32_t fileBegin = 0;
constexpr uint32_t fileCurrent = 1;
void* const invalidHandle = reinterpret_cast<void*>(~Size{0});
// The exception code Microsoft's C++ throw raises; non-continuable, as a throw is.
constexpr uint32_t microsoftCxxExceptionCode = 0xE06D7363u;
constexpr uint32_t exceptionNoncontinuable = 1;

int failures = 0;

__attribute__((format(printf, 1, 2))) void say(const char* format, ...) {
    __builtin_va_list arguments;
    __builtin_va_start(arguments, format);
    vprintf(format, arguments);
    __builtin_va_end(arguments);
    fflush(nullptr);  // a crash later must not swallow what was said
}

void check(bool good, const char* what) {
    if (!good) {
        ++failures;
        say("FAILED: %s\n", what);
    }
}

void checkWord(uint32_t have, uint32_t want, const char* what) {
    if (have != want) {
        ++failures;
        say("FAILED: %s: have %u (0x%x), want %u (0x%x)\n", what, have, have, want, want);
    }
}

void checkText(const char* have, const char* want, const char* what) {
    if (have == nullptr || strcmp(have, want) != 0) {
        ++failures;
        say("FAILED: %s: have \"%s\", want \"%s\"\n", what, have == nullptr ? "(null)" : have, want);
    }
}

void checkStack(uint32_t before, uint32_t after, const char* call) {
    if (before != after) {
        ++failures;
        say("FAILED: the stack pointer moved by %d bytes across %s\n", static_cast<int>(after - before), call);
    }
}

}  // namespace

// ESP read in the calling function itself, so that a callee that pops more or less than its declaration passes
// shows as a difference across the call.
#define READ_STACK_POINTER(into) __asm__ __volatile__("movl %%esp, %0" : "=r"(into) : : "memory")
#define BALANCED(call)                                \
    ({                                                \
        uint32_t stackBefore_ = 0, stackAfter_ = 0;   \
        READ_STACK_POINTER(stackBefore_);             \
        auto answer_ = (call);                        \
        READ_STACK_POINTER(stackAfter_);              \
        checkStack(stackBefore_, stackAfter_, #call); \
        answer_;                                      \
    })
#define BALANCED_VOID(call)                           \
    do {                                              \
        uint32_t stackBefore_ = 0, stackAfter_ = 0;   \
        READ_STACK_POINTER(stackBefore_);             \
        call;                                         \
        READ_STACK_POINTER(stackAfter_);              \
        checkStack(stackBefore_, stackAfter_, #call); \
    } while (false)

namespace {

// Position 1 called directly: the object in ECX, the flag on the stack, the object's address answered.
using DestroyEntry = void*(__thiscall*)(void* object, uint32_t flags);

DestroyEntry destroyEntryOf(void* object) { return (*static_cast<DestroyEntry* const*>(object))[0]; }

// Ends object through its position 1 with the flag set, checking the answer and the stack.
void destroyThroughPositionOne(void* object, const char* what) {
    DestroyEntry destroy = destroyEntryOf(object);
    void* answer = BALANCED(destroy(object, kaDestroyFreesStorage));
    check(answer == object, what);
}

// A block of memory from malloc, released when it goes.
class Block {
public:
    explicit Block(uint32_t size) : bytes_(static_cast<uint8_t*>(malloc(size == 0 ? 1 : size))), size_(size) {}
    ~Block() { free(bytes_); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    uint8_t* bytes() { return bytes_; }
    uint32_t size() const { return size_; }

private:
    uint8_t* bytes_;
    uint32_t size_;
};

// A path of up to 259 characters, built by appending.
class Path {
public:
    Path() { text_[0] = 0; }
    Path& add(const char* part) {
        Size length = strlen(text_);
        for (Size i = 0; part[i] != 0 && length + 1 < sizeof text_; ++i) {
            text_[length++] = part[i];
        }
        text_[length] = 0;
        return *this;
    }
    Path& addNumber(uint32_t number) {
        char digits[12];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number != 0);
        char reversed[12];
        for (int i = 0; i < count; ++i) {
            reversed[i] = digits[count - 1 - i];
        }
        reversed[count] = 0;
        return add(reversed);
    }
    const char* text() const { return text_; }

private:
    char text_[260];
};

bool writeWholeFile(const char* path, const void* bytes, uint32_t size) {
    void* file = CreateFileA(path, genericWrite, 0, nullptr, createAlways, 0, nullptr);
    if (file == invalidHandle) {
        return false;
    }
    uint32_t written = 0;
    bool good = WriteFile(file, bytes, size, &written, nullptr) != 0 && written == size;
    CloseHandle(file);
    return good;
}

// The host's stream over one file, with Microsoft's layout as the header declares it for this compiler. It counts
// what the module asked of it; a reserved position called is a fault of the module's.
class FileStream final : public KaFileStream {
public:
    explicit FileStream(const char* path) : path_(path) {
        file_ = CreateFileA(path, genericRead, shareRead, nullptr, openExisting, 0, nullptr);
    }
    ~FileStream() override {
        if (file_ != invalidHandle) {
            CloseHandle(file_);
        }
    }
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    bool isOpen() const { return file_ != invalidHandle; }

    int32_t streamReserved2() override { return unexpected(); }
    int32_t streamReserved3() override { return unexpected(); }
    int32_t streamReserved4() override { return unexpected(); }
    int32_t streamReserved5() override { return unexpected(); }
    int32_t streamReserved6() override { return unexpected(); }
    int32_t open(KaWord mode) override {
        openMode = mode;
        return 1;
    }
    int32_t relayB() override {
        ++relayBCalls;
        return 7;
    }
    uint32_t read(void* buffer, uint32_t count) override {
        if (raiseInRead) {
            RaiseException(microsoftCxxExceptionCode, exceptionNoncontinuable, 0, nullptr);
        }
        uint32_t done = 0;
        return ReadFile(file_, buffer, count, &done, nullptr) != 0 ? done : 0;
    }
    int32_t streamReserved10() override { return unexpected(); }
    int32_t seek(int32_t offset, int32_t origin) override {
        SetFilePointer(file_, offset, nullptr, origin == kaSeekFromCurrent ? fileCurrent : fileBegin);
        return 0;
    }
    void relayC() override { ++relayCCalls; }
    KaWord relayA(KaWord first, KaWord second) override {
        relayAFirst = first;
        relayASecond = second;
        return first * 1000 + second;
    }
    int32_t streamReserved14() override { return unexpected(); }
    uint32_t length() override {
        if (raiseInLength) {
            RaiseException(microsoftCxxExceptionCode, exceptionNoncontinuable, 0, nullptr);
        }
        return GetFileSize(file_, nullptr);
    }
    int32_t streamReserved16() override { return unexpected(); }
    const char* pathName() override { return path_; }

    KaWord openMode = ~KaWord{0};
    KaWord relayAFirst = 0;
    KaWord relayASecond = 0;
    int relayBCalls = 0;
    int relayCCalls = 0;
    int unexpectedCalls = 0;
    bool raiseInLength = false;  // length and read raise what a throw of Microsoft's C++ raises
    bool raiseInRead = false;

private:
    int32_t unexpected() {
        ++unexpectedCalls;
        return 0;
    }

    const char* path_;
    void* file_;
};

// The size of the file at path, 0 when it does not open.
uint32_t fileSize(const char* path) {
    void* file = CreateFileA(path, genericRead, shareRead, nullptr, openExisting, 0, nullptr);
    if (file == invalidHandle) {
        return 0;
    }
    uint32_t size = GetFileSize(file, nullptr);
    CloseHandle(file);
    return size;
}

// The file's bytes into bytes, which holds exactly as many, read with the system's calls alone.
bool readWholeFile(const char* path, Block& bytes) {
    void* file = CreateFileA(path, genericRead, shareRead, nullptr, openExisting, 0, nullptr);
    if (file == invalidHandle) {
        return false;
    }
    uint32_t done = 0;
    bool good = ReadFile(file, bytes.bytes(), bytes.size(), &done, nullptr) != 0 && done == bytes.size();
    CloseHandle(file);
    return good;
}

}  // namespace

namespace {

// One image and how its rows lie in the file, as its header describes them.
struct ImageCase {
    const char* name;
    const char* header;  // null for a sample, whose header is in the samples folder
    uint32_t width;
    uint32_t height;
    uint32_t bands;
    uint32_t skipBytes;
    uint32_t recordSkipBytes;
    uint32_t bandRowBytes;
    uint32_t totalRowBytes;
    uint32_t bandOrder;  // BAND_RGB for three bands: 123 (file order) or 321 (blue first)
    uint32_t resolutionUnit;
    bool hasColorTable;  // a .clr beside the image
};

const ImageCase imageCases[] = {
    {"relief", nullptr, 320, 240, 1, 0, 0, 320, 320, 0, kaResolutionUnitCentimetre, true},
    {"scene", nullptr, 256, 192, 3, 0, 0, 256, 768, 321, kaResolutionUnitInch, false},
    // One band: three bytes skipped before each row, which keeps two padding bytes after its samples.
    {"record_skips", "NCOLS 8\nNROWS 4\nRECORDSKIPBYTES 3\nBANDROWBYTES 13\nTOTALROWBYTES 13\n", 8, 4, 1, 0, 3, 13, 13,
     0, kaResolutionUnitNone, false},
    // One band: a 5-byte file header and rows padded to 12 bytes.
    {"padded_rows", "NCOLS 8\nNROWS 4\nSKIPBYTES 5\nBANDROWBYTES 12\nTOTALROWBYTES 12\n", 8, 4, 1, 5, 0, 12, 12, 0,
     kaResolutionUnitNone, false},
    // Three bands stored blue first, rows padded by 6 bytes after the third band.
    {"bands_321", "NCOLS 8\nNROWS 4\nNBANDS 3\nBANDROWBYTES 8\nTOTALROWBYTES 30\nBAND_RGB 321\n", 8, 4, 3, 0, 0, 8, 30,
     321, kaResolutionUnitNone, false},
    // Three bands in file order, a 16-byte file header, two bytes skipped before each band and 4 after the row.
    {"bands_123",
     "NCOLS 8\nNROWS 4\nNBANDS 3\nSKIPBYTES 16\nRECORDSKIPBYTES 2\nBANDROWBYTES 8\nTOTALROWBYTES 34\n"
     "BAND_RGB 123\n",
     8, 4, 3, 16, 2, 8, 34, 123, kaResolutionUnitNone, false},
};

constexpr Size paddedRowsCase = 3;

uint32_t imageBytes(const ImageCase& image) { return image.skipBytes + image.height * image.totalRowBytes; }

uint32_t deliveredRowBytes(const ImageCase& image) {
    return image.bands == 1 ? image.totalRowBytes - image.recordSkipBytes : 3 * image.width;
}

// Row row as the reader must deliver it, taken from the file's bytes: a one-band row as stored after the record
// skip; a three-band row as red, green, blue triplets, red being the first band record for 123 and the third for
// 321.
void expectedRow(const ImageCase& image, const uint8_t* file, uint32_t row, uint8_t* out) {
    const uint8_t* start = file + image.skipBytes + row * image.totalRowBytes;
    if (image.bands == 1) {
        for (uint32_t i = 0; i < deliveredRowBytes(image); ++i) {
            out[i] = start[image.recordSkipBytes + i];
        }
        return;
    }
    uint32_t record = image.bandRowBytes;
    if (image.totalRowBytes / 3 - image.recordSkipBytes < record) {
        record = image.totalRowBytes / 3 - image.recordSkipBytes;
    }
    const uint8_t* stored[3];
    for (uint32_t band = 0; band < 3; ++band) {
        stored[band] = start + band * (image.recordSkipBytes + record) + image.recordSkipBytes;
    }
    const uint8_t* red = image.bandOrder == 321 ? stored[2] : stored[0];
    const uint8_t* blue = image.bandOrder == 321 ? stored[0] : stored[2];
    for (uint32_t column = 0; column < image.width; ++column) {
        out[3 * column] = red[column];
        out[3 * column + 1] = stored[1][column];
        out[3 * column + 2] = blue[column];
    }
}

// The bits of the float 2^-exponent.
uint32_t powerOfHalfBits(uint32_t exponent) { return (127 - exponent) << 23; }

uint32_t log2Exact(uint32_t value) {
    uint32_t exponent = 0;
    while ((1u << exponent) < value) {
        ++exponent;
    }
    return (1u << exponent) == value ? exponent : 0xffffffffu;
}

KaWord tagAnswer(KaFileReader* reader, uint32_t tag, const char* what) {
    KaWord out = 0x5a5a5a5a;
    int32_t answered = BALANCED(reader->getTag(tag, &out));
    checkWord(static_cast<uint32_t>(answered), 1, what);
    return out;
}

void checkTags(KaFileReader* reader, const ImageCase& image) {
    checkWord(tagAnswer(reader, kaTagImageWidth, "width tag"), image.width, "width");
    checkWord(tagAnswer(reader, kaTagImageLength, "length tag"), image.height, "row count");
    checkWord(tagAnswer(reader, kaTagBitsPerSample, "bits tag"), 8, "bits per sample");
    checkWord(tagAnswer(reader, kaTagPhotometricInterpretation, "photometric tag"),
              image.bands == 1 ? kaPhotometricPalette : kaPhotometricRgb, "photometric kind");
    checkWord(tagAnswer(reader, kaTagSamplesPerPixel, "samples tag"), image.bands, "samples per pixel");
    checkWord(tagAnswer(reader, kaTagResolutionUnit, "unit tag"), image.resolutionUnit, "resolution unit");
    KaWord across = tagAnswer(reader, kaTagXResolution, "x resolution tag");
    KaWord down = tagAnswer(reader, kaTagYResolution, "y resolution tag");
    if (image.header == nullptr) {
        // Both samples have square pixels.
        check(across == down && across != 0, "the samples' resolutions are equal and set");
    } else {
        // Without XDIM and YDIM: one over the pixels across and down, here powers of two.
        checkWord(across, powerOfHalfBits(log2Exact(image.width)), "x resolution without XDIM");
        checkWord(down, powerOfHalfBits(log2Exact(image.height)), "y resolution without YDIM");
    }
    KaWord untouched = 0x5a5a5a5a;
    checkWord(static_cast<uint32_t>(BALANCED(reader->getTag(999, &untouched))), 0, "an unknown tag");
    checkWord(untouched, 0x5a5a5a5a, "an unknown tag leaves its answer alone");

    // The colour map is answered for every image; only a one-band image's is its palette.
    KaWord map = tagAnswer(reader, kaTagColorMap, "colour map tag");
    check(map != 0, "the colour map is a pointer");
    if (image.bands == 1 && map != 0) {
        const KaColorEntry* entries = reinterpret_cast<const KaColorEntry*>(map);
        bool grey = true;
        bool filled = true;
        for (uint32_t i = 0; i < kaColorMapEntries; ++i) {
            grey = grey && entries[i].red == i && entries[i].green == i && entries[i].blue == i;
            filled = filled && entries[i].filler == 255;
        }
        check(filled, "every colour entry's filler is 255");
        check(grey != image.hasColorTable,
              image.hasColorTable ? "the .clr's colours, not the grey ramp" : "the grey ramp without a colour table");
    }
}

void checkReservedReaderPositions(KaFileReader* reader) {
    checkWord(static_cast<uint32_t>(BALANCED(reader->reserved6())), 0, "reader position 6");
    checkWord(static_cast<uint32_t>(BALANCED(reader->reserved7())), 0, "reader position 7");
    checkWord(static_cast<uint32_t>(BALANCED(reader->reserved8(8))), 0, "reader position 8");
    checkWord(static_cast<uint32_t>(BALANCED(reader->reserved10(1, 2))), 0, "reader position 10");
    checkWord(static_cast<uint32_t>(BALANCED(reader->reserved12(1, 2))), 0, "reader position 12");
    checkWord(static_cast<uint32_t>(BALANCED(reader->reserved13(1, 2, 3))), 0, "reader position 13");
    checkWord(static_cast<uint32_t>(BALANCED(reader->reserved14(1, 2))), 0, "reader position 14");
    checkWord(static_cast<uint32_t>(BALANCED(reader->reserved15(1))), 0, "reader position 15");
    // Position 16 returns its record through the hidden result pointer, which the callee pops.
    KaWordPair record = BALANCED(reader->reserved16());
    checkWord(record.first, 0, "reader position 16, first word");
    checkWord(record.second, 0, "reader position 16, second word");
    // The same entry called by hand, into a record that starts as all ones: it must be written there and its
    // address answered.
    using Reserved16Entry = KaWordPair*(__thiscall*)(void* object, KaWordPair* result);
    Reserved16Entry entry = (*reinterpret_cast<Reserved16Entry* const*>(reader))[15];
    KaWordPair filled{0xffffffffu, 0xffffffffu};
    KaWordPair* answered = BALANCED(entry(reader, &filled));
    check(answered == &filled, "reader position 16 answers the hidden result pointer");
    checkWord(filled.first | filled.second, 0, "reader position 16 writes two zero words through the pointer");
}

void checkPassThroughs(KaFileReader* reader, FileStream& stream) {
    checkWord(BALANCED(reader->passA(3, 4)), 3004, "passA answers relayA's answer");
    checkWord(stream.relayAFirst * 10 + stream.relayASecond, 34, "passA hands its arguments to relayA");
    checkWord(static_cast<uint32_t>(BALANCED(reader->passB())), 7, "passB answers relayB's answer");
    checkWord(static_cast<uint32_t>(stream.relayBCalls), 1, "relayB calls");
    BALANCED_VOID(reader->passC());
    checkWord(static_cast<uint32_t>(stream.relayCCalls), 1, "relayC calls");
}

void checkRows(KaFileReader* reader, const ImageCase& image, const uint8_t* file) {
    const uint32_t rowBytes = deliveredRowBytes(image);
    const uint32_t guardBytes = 16;
    Block delivered(rowBytes + guardBytes);
    Block wanted(rowBytes);
    uint32_t differing = 0;
    for (uint32_t row = 0; row < image.height; ++row) {
        memset(delivered.bytes(), 0xa5, delivered.size());
        int32_t answer = BALANCED(reader->readRow(static_cast<int32_t>(row), delivered.bytes()));
        checkWord(static_cast<uint32_t>(answer), 1, "readRow");
        expectedRow(image, file, row, wanted.bytes());
        differing += memcmp(delivered.bytes(), wanted.bytes(), rowBytes) != 0 ? 1 : 0;
        for (uint32_t i = rowBytes; i < delivered.size(); ++i) {
            check(delivered.bytes()[i] == 0xa5, "nothing written past the row");
        }
    }
    checkWord(differing, 0, "rows that differ from the file's bytes");
    int32_t pastEnd = BALANCED(reader->readRow(static_cast<int32_t>(image.height), delivered.bytes()));
    checkWord(static_cast<uint32_t>(pastEnd), 0, "a row past the file's end");
}

void readImage(KaFileAnalyzer* analyzer, const ImageCase& image, const char* path) {
    Block file(fileSize(path));
    if (!readWholeFile(path, file)) {
        check(false, path);
        return;
    }
    checkWord(file.size(), imageBytes(image), "the file holds the rows its header describes");
    FileStream stream(path);
    check(stream.isOpen(), path);
    checkWord(static_cast<uint32_t>(BALANCED(analyzer->identify(&stream, nullptr))),
              static_cast<uint32_t>(kaRecognised), "identify by file");
    KaFileReader* reader = BALANCED(analyzer->createReader(&stream));
    check(reader != nullptr, "createReader");
    if (reader != nullptr) {
        checkPassThroughs(reader, stream);
        checkWord(static_cast<uint32_t>(BALANCED(reader->open(5))), 1, "open");
        checkWord(stream.openMode, 5, "open hands its mode to the stream");
        checkReservedReaderPositions(reader);
        checkTags(reader, image);
        checkRows(reader, image, file.bytes());
        destroyThroughPositionOne(reader, "the reader's position 1 answers the reader's address");
    }
    checkWord(static_cast<uint32_t>(stream.unexpectedCalls), 0, "stream positions the module must not call");
    say("microsoft-abi host: %s: %u rows of %u bytes as in the file\n", image.name, image.height,
        deliveredRowBytes(image));
}

// A fixture's bytes: each a function of its offset, so that any misplaced byte shows.
void fillPattern(uint8_t* bytes, uint32_t size) {
    for (uint32_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 251 + 3);
    }
}

bool writeFixture(const ImageCase& image, const Path& directory, Path& imagePath, Path& headerPath) {
    imagePath = Path();
    imagePath.add(directory.text()).add(image.name).add(".bil");
    headerPath = Path();
    headerPath.add(directory.text()).add(image.name).add(".hdr");
    Block bytes(imageBytes(image));
    fillPattern(bytes.bytes(), bytes.size());
    return writeWholeFile(headerPath.text(), image.header, static_cast<uint32_t>(strlen(image.header))) &&
           writeWholeFile(imagePath.text(), bytes.bytes(), bytes.size());
}

// Whether someone holds path open: an exclusive open fails while any other handle is open.
bool heldOpen(const char* path) {
    void* file = CreateFileA(path, genericRead, 0, nullptr, openExisting, 0, nullptr);
    if (file == invalidHandle) {
        return true;
    }
    CloseHandle(file);
    return false;
}

bool identifyRaises(KaFileAnalyzer* analyzer, FileStream& stream) {
    bool caught = false;
    __try {
        analyzer->identify(&stream, nullptr);
    } __except (1) {
        caught = true;
    }
    return caught;
}

bool readRowRaises(KaFileReader* reader, int32_t row, uint8_t* buffer) {
    bool caught = false;
    __try {
        reader->readRow(row, buffer);
    } __except (1) {
        caught = true;
    }
    return caught;
}

// A C++ exception of Microsoft's thrown by the host's stream inside a module call: it reaches the host's handler
// past the module's frames, which run nothing on the way (the header identify had open stays open, which this
// reports); the analyzer and the reader stay usable and are ended as ever.
void checkExceptionsFromTheStream(KaNewFileAnalyzerFunction newAnalyzer, const ImageCase& image, const Path& fixtures) {
    Path imagePath, headerPath;
    KaFileAnalyzer* analyzer = newAnalyzer();
    if (analyzer == nullptr || !writeFixture(image, fixtures, imagePath, headerPath)) {
        check(false, "an analyzer and a fixture for the exception checks");
        return;
    }
    FileStream raising(imagePath.text());
    raising.raiseInLength = true;
    check(identifyRaises(analyzer, raising), "an exception from length reaches the host through identify");
    say("microsoft-abi host: after an exception through identify the header is %s\n",
        heldOpen(headerPath.text()) ? "still open: the module's frames were left without unwinding" : "closed");

    FileStream stream(imagePath.text());
    checkWord(static_cast<uint32_t>(BALANCED(analyzer->identify(&stream, nullptr))),
              static_cast<uint32_t>(kaRecognised), "identify by file after an exception");
    KaFileReader* reader = BALANCED(analyzer->createReader(&stream));
    check(reader != nullptr && BALANCED(reader->open(0)) == 1, "a reader opened after an exception");
    if (reader != nullptr) {
        Block row(deliveredRowBytes(image));
        checkWord(static_cast<uint32_t>(BALANCED(reader->readRow(0, row.bytes()))), 1, "row 0 before an exception");
        stream.raiseInRead = true;
        check(readRowRaises(reader, 1, row.bytes()), "an exception from read reaches the host through readRow");
        destroyThroughPositionOne(reader, "a reader ends after an exception through it");
    }
    destroyThroughPositionOne(analyzer, "an analyzer ends after an exception through it");
    DeleteFileA(imagePath.text());
    DeleteFileA(headerPath.text());  // fails while the module still holds it
}

void checkAnalyzerPositions(KaFileAnalyzer* analyzer) {
    checkWord(static_cast<uint32_t>(BALANCED(analyzer->identify(nullptr, "GeoSPOT"))),
              static_cast<uint32_t>(kaRecognised), "identify by name");
    checkWord(static_cast<uint32_t>(BALANCED(analyzer->identify(nullptr, "GeoTIFF"))),
              static_cast<uint32_t>(kaNotRecognised), "identify by another name");
    checkWord(static_cast<uint32_t>(BALANCED(analyzer->reserved4(4))), 0, "analyzer position 4");
    checkText(BALANCED(analyzer->formatName()), "GeoSPOT", "analyzer position 5, formatName");
    checkText(BALANCED(analyzer->vendorName()), "Brimvale", "analyzer position 6, vendorName");
    checkText(BALANCED(analyzer->formatTitle()), "GeoSPOT", "analyzer position 7, formatTitle");
    const char* const* extensions = BALANCED(analyzer->fileExtensions());
    check(extensions != nullptr, "analyzer position 8, fileExtensions");
    if (extensions != nullptr) {
        checkText(extensions[0], "bil", "the first extension");
        check(extensions[1] == nullptr, "the extension list ends after bil");
    }
    const char* notice = BALANCED(analyzer->legalNotice());
    check(notice != nullptr && strstr(notice, "Brimvale") != nullptr, "analyzer position 9, legalNotice");
    checkWord(static_cast<uint32_t>(BALANCED(analyzer->reserved10(1, 2))), 0, "analyzer position 10");
    checkWord(static_cast<uint32_t>(BALANCED(analyzer->reserved11(1, 2))), 0, "analyzer position 11");
    checkWord(static_cast<uint32_t>(BALANCED(analyzer->reserved12(1, 2))), 0, "analyzer position 12");
    checkWord(static_cast<uint32_t>(BALANCED(analyzer->reserved13(1))), 0, "analyzer position 13");
    checkWord(static_cast<uint32_t>(BALANCED(analyzer->reserved14(1))), 0, "analyzer position 14");
}

void checkModuleKinds(KaModuleIdentifyFunction identify) {
    checkText(BALANCED(identify(kaModuleKindService)), "KA Image File Service", "moduleIdentify(0)");
    checkText(BALANCED(identify(kaModuleKindReader)), kaReaderModuleKindText, "moduleIdentify(1)");
    check(BALANCED(identify(2)) == nullptr, "moduleIdentify(2) is null");
}

void readEveryImage(KaNewFileAnalyzerFunction newAnalyzer, const char* samples, const Path& fixtures) {
    for (const ImageCase& image : imageCases) {
        KaFileAnalyzer* analyzer = BALANCED(newAnalyzer());
        check(analyzer != nullptr, "newKaFileAnalyzer");
        if (analyzer == nullptr) {
            return;
        }
        Path imagePath, headerPath;
        if (image.header == nullptr) {
            imagePath.add(samples).add("\\").add(image.name).add(".bil");
        } else if (!writeFixture(image, fixtures, imagePath, headerPath)) {
            check(false, "writing a fixture");
            continue;
        }
        readImage(analyzer, image, imagePath.text());
        if (image.header != nullptr) {
            DeleteFileA(imagePath.text());
            DeleteFileA(headerPath.text());
        }
        destroyThroughPositionOne(analyzer, "the analyzer's position 1 answers the analyzer's address");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        say("usage: microsoft_abi_host MODULE SAMPLES_DIR\n");
        return 2;
    }
    void* module = LoadLibraryA(argv[1]);
    check(module != nullptr, "LoadLibraryA of the module");
    if (module == nullptr) {
        return 1;
    }
    auto identify = reinterpret_cast<KaModuleIdentifyFunction>(GetProcAddress(module, kaModuleIdentifyExport));
    auto newAnalyzer = reinterpret_cast<KaNewFileAnalyzerFunction>(GetProcAddress(module, kaNewFileAnalyzerExport));
    check(identify != nullptr && newAnalyzer != nullptr, "the module's two exports");
    if (identify == nullptr || newAnalyzer == nullptr) {
        return 1;
    }
    checkModuleKinds(identify);

    KaFileAnalyzer* analyzer = BALANCED(newAnalyzer());
    check(analyzer != nullptr, "newKaFileAnalyzer");
    if (analyzer != nullptr) {
        checkAnalyzerPositions(analyzer);
        BALANCED_VOID(kaRelease(analyzer));  // `delete`, which calls position 1 with the flag set
    }

    Path fixtures;
    char temporary[260];
    GetTempPathA(sizeof temporary, temporary);
    fixtures.add(temporary)
        .add("kaspotrd80-msvc-host-")
        .addNumber(GetCurrentProcessId())
        .add("-")
        .addNumber(GetTickCount())
        .add("\\");
    check(CreateDirectoryA(fixtures.text(), nullptr) != 0, "creating the fixtures' folder");
    readEveryImage(newAnalyzer, argv[2], fixtures);
    checkExceptionsFromTheStream(newAnalyzer, imageCases[paddedRowsCase], fixtures);
    RemoveDirectoryA(fixtures.text());
    FreeLibrary(module);

    if (failures != 0) {
        say("microsoft-abi host: %d checks failed\n", failures);
        return 1;
    }
    say("microsoft-abi host: all checks passed\n");
    return 0;
}
