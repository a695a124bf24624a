// Recognising a GeoSPOT image by its ".hdr" header.
#include "kaspotrd/header/file_identification.h"

#include <new>
#include <optional>

#include "kaspotrd/header/keyword_scan.h"
#include "kaspotrd/header/text_file.h"
#include "kaspotrd/platform/file_error.h"
#include "kaspotrd/platform/path_parts.h"

namespace kaspotrd {

namespace {

// The layout keys in the order their values are read, each located in the same single pass over the header.
enum LayoutKey { ncols, nrows, nbits, skipbytes, nbands, recordskipbytes, bandrowbytes, totalrowbytes, keyCount };
constexpr const char* layoutKeywords[keyCount] = {"NCOLS",  "NROWS",           "NBITS",        "SKIPBYTES",
                                                  "NBANDS", "RECORDSKIPBYTES", "BANDROWBYTES", "TOTALROWBYTES"};

// Reads the eight layout keys into description, each default written before its lookup. False when NCOLS or
// NROWS is missing.
bool readLayout(const LoadedText& header, RasterDescription& description) {
    const char* found[keyCount];
    locateKeywords(layoutKeywords, keyCount, header.text(), header.length(), found);
    auto read = [&](LayoutKey key, std::int32_t& field) { return readLongAt(found[key], layoutKeywords[key], field); };
    if (read(ncols, description.width) == 0 || read(nrows, description.height) == 0) {
        return false;
    }
    description.bitsPerSample = 8;
    read(nbits, description.bitsPerSample);
    description.skipBytes = 0;
    read(skipbytes, description.skipBytes);
    description.bandCount = 1;
    read(nbands, description.bandCount);
    description.recordSkipBytes = 0;
    read(recordskipbytes, description.recordSkipBytes);
    description.bandRowBytes = static_cast<std::int32_t>(defaultBandRowBytes(description));
    read(bandrowbytes, description.bandRowBytes);
    description.totalRowBytes = static_cast<std::int32_t>(defaultTotalRowBytes(description));
    read(totalrowbytes, description.totalRowBytes);
    return true;
}

}  // namespace

std::int32_t identifyByFile(KaFileStream& stream, std::string& headerPath, RasterDescription& description) {
    const char* imagePath = stream.pathName();
    if (imagePath == nullptr) {
        return notRecognised;
    }
    try {
        // A path too long to compose names no header: the empty path never opens.
        headerPath = platform::sidePath(imagePath, ".hdr").value_or(std::string());
    } catch (const std::bad_alloc&) {
        return notRecognised;
    }
    return checkHeaderFile(headerPath, stream, description) == 1 ? recognised : notRecognised;
}

std::int32_t checkHeaderFile(const std::string& headerPath, KaFileStream& stream, RasterDescription& description) {
    try {
        LoadedText header = loadTextFile(headerPath);
        if (!header.isLoaded() || !readLayout(header, description)) {
            return 0;
        }
        std::uint32_t expected = expectedImageLength(description);
        return stream.length() == expected ? 1 : 0;
    } catch (const platform::FileError&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

}  // namespace kaspotrd
