// The built kaspotrd80.dll as a Windows host sees it: its version record, its export and import tables, and
// an image read through the loaded module.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <kaspotrd80/interfaces.h>
#include "support/recording_stream.h"
#include "support/shared_library.h"
#include "support/temp_dir.h"

namespace kaspotrd {
namespace {

// Both routes to the module start from this path: the version test hands it to VersionRecord,
// which reads the file on disk, and the other two load it into the process.
const std::string moduleFile = KASPOTRD_MODULE_FILE;

// The module's version resource, read with the version API.
class VersionRecord {
public:
    // The version API works in two steps: ask for the size, where 0 means failure or no record,
    // then fill a buffer of that size. Either failure leaves data_ empty, which is what
    // isPresent() tests.
    explicit VersionRecord(const std::string& path) {
        DWORD ignored = 0;
        DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
        if (size != 0) {
            data_.resize(size);
            if (GetFileVersionInfoA(path.c_str(), 0, size, data_.data()) == 0) {
                data_.clear();
            }
        }
    }
    bool isPresent() const { return !data_.empty(); }

    // The root block "\\" holds the binary version fields. The answer points into data_, so it
    // lives only as long as this object.
    const VS_FIXEDFILEINFO* fixed() const { return static_cast<const VS_FIXEDFILEINFO*>(query("\\")); }

    // The string entry of the record's first language and code page; "(absent)" when there is none.
    std::string text(const std::string& name) const {
        // The translation block is a list of WORD pairs, language then code page. Only the first
        // pair is read.
        const auto* translation = static_cast<const WORD*>(query("\\VarFileInfo\\Translation"));
        if (translation == nullptr) {
            return "(no translation)";
        }
        // Both numbers go in as four hex digits: 0x0409 and 0x04b0 give \StringFileInfo\040904b0\.
        // That is 25 characters and a terminator, well within 64.
        char block[64];
        std::snprintf(block, sizeof block, "\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);
        const auto* value = static_cast<const char*>(query(block + name));
        return value == nullptr ? "(absent)" : value;
    }

private:
    // Nothing is copied: the answer points into data_. An entry that is found but has length 0
    // counts as missing, so callers have a single null case to handle.
    const void* query(const std::string& key) const {
        void* value = nullptr;
        UINT length = 0;
        auto* data = const_cast<char*>(data_.data());
        return VerQueryValueA(data, key.c_str(), &value, &length) != 0 && length != 0 ? value : nullptr;
    }

    std::vector<char> data_;
};

std::string versionOf(DWORD high, DWORD low) {
    return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." + std::to_string(HIWORD(low)) + "." +
           std::to_string(LOWORD(low));
}

TEST(ModuleRecord, CarriesTheVersionRecord) {
    VersionRecord record(moduleFile);
    ASSERT_TRUE(record.isPresent()) << moduleFile << " has no version record";
    const VS_FIXEDFILEINFO* fixed = record.fixed();
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(versionOf(fixed->dwFileVersionMS, fixed->dwFileVersionLS), "8.0.0.4");
    // The binary product version ends in 0 while the ProductVersion string below ends in 4. The
    // two are stored and checked separately.
    EXPECT_EQ(versionOf(fixed->dwProductVersionMS, fixed->dwProductVersionLS), "8.0.0.0");
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

    struct Entry {
        const char* name;
        const char* want;
    };
    // The strings are compared verbatim, so their commas matter, unlike the dots that versionOf
    // puts between the binary parts.
    const Entry entries[] = {
        {"FileVersion", "8,0,0,4"},   {"ProductVersion", "8,0,0,4"},          {"FileDescription", "GeoSPOT Reader DLL"},
        {"InternalName", "kaspotrd"}, {"OriginalFilename", "kaspotrd80.dll"}, {"CompanyName", "Brimvale"},
    };
    for (const Entry& entry : entries) {
        EXPECT_EQ(record.text(entry.name), entry.want) << entry.name;
    }
    // Only the company name has to appear in these two, so the wording around it may change. A
    // missing entry fails too, because "(absent)" does not contain it.
    for (const char* filled : {"ProductName", "LegalCopyright"}) {
        const std::string value = record.text(filled);
        EXPECT_NE(value.find("Brimvale"), std::string::npos) << filled << ": " << value;
    }
}

// The names in the loaded image's export directory, and the DLLs its import directory names.
struct ImageTables {
    std::vector<std::string> exports;
    std::vector<std::string> imports;
};

// An HMODULE is the address the image is loaded at, so each relative address in its headers
// becomes a pointer by adding base. The names are copied into strings and stay valid after the
// module is freed.
ImageTables tablesOf(HMODULE module) {
    const auto* base = reinterpret_cast<const std::uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // The 32-bit header layout fixes where DataDirectory lies, so this walk fits a 32-bit module
    // only.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& exportEntry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const IMAGE_DATA_DIRECTORY& importEntry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    ImageTables tables;
    if (exportEntry.Size != 0) {
        const auto* directory = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + exportEntry.VirtualAddress);
        // AddressOfNames leads to an array of relative addresses, one per name, and each needs
        // base added again.
        const auto* names = reinterpret_cast<const DWORD*>(base + directory->AddressOfNames);
        for (DWORD i = 0; i < directory->NumberOfNames; ++i) {
            tables.exports.emplace_back(reinterpret_cast<const char*>(base + names[i]));
        }
        // NumberOfFunctions also counts slots without a name. With 2 names and 3 functions this
        // extra entry makes the exact comparison in the test fail.
        if (directory->NumberOfFunctions != directory->NumberOfNames) {
            tables.exports.emplace_back("(an export by ordinal only)");
        }
    }
    if (importEntry.Size != 0) {
        // The import directory carries no count; a descriptor whose Name is 0 ends it.
        for (const auto* import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + importEntry.VirtualAddress);
             import->Name != 0; ++import) {
            tables.imports.emplace_back(reinterpret_cast<const char*>(base + import->Name));
        }
    }
    return tables;
}

std::string lowerCase(std::string text) {
    // The parameter is unsigned char because tolower is undefined for negative values other than
    // EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(std::tolower(c));
    });
    return text;
}

TEST(ModuleRecord, ExportsExactlyTheTwoEntryPointsAndNeedsOnlySystemDlls) {
    HMODULE module = LoadLibraryA(moduleFile.c_str());
    ASSERT_NE(module, nullptr) << "cannot load " << moduleFile;
    ImageTables tables = tablesOf(module);
    // The order is fixed as well: a PE name table is sorted so that lookups can search it by
    // halves, and "moduleIdentify" sorts before "newKaFileAnalyzer".
    EXPECT_EQ(tables.exports, (std::vector<std::string>{"moduleIdentify", "newKaFileAnalyzer"}));

    // No runtime of the compiler (libstdc++, libgcc, winpthread) travels with the module.
    const std::set<std::string> systemDlls = {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll"};
    // Without this check an empty import list would pass the loop below without testing anything.
    ASSERT_FALSE(tables.imports.empty());
    for (const std::string& dll : tables.imports) {
        EXPECT_EQ(systemDlls.count(lowerCase(dll)), 1u) << "imports " << dll;
    }
    FreeLibrary(module);
}

TEST(ModuleRecord, ReadsAnImageOnADriveThroughTheLoadedModule) {
    testing::TempDir dir;
    // 5000 bytes are 100 columns by 50 rows at one byte a pixel, matching the header written next.
    const std::string image = dir.write("data/scene.bil", std::string(5000, '\x2a'));
    dir.write("data/scene.hdr", "NCOLS 100\r\nNROWS 50\r\n");
    std::string windowsImage = image;
    std::replace(windowsImage.begin(), windowsImage.end(), '/', '\\');
    // Characters 1 and 2 of a path such as C:\x are ":\", which shows that the image really is
    // named by drive.
    ASSERT_EQ(windowsImage.substr(1, 2), ":\\") << windowsImage;

    // Declared before the analyzer and the reader, so it is destroyed after both of these objects
    // that came from the module.
    testing::SharedLibrary module(moduleFile);
    ASSERT_TRUE(module.isLoaded()) << module.error();
    auto identify = module.function<KaModuleIdentifyFunction>("moduleIdentify");
    auto newAnalyzer = module.function<KaNewFileAnalyzerFunction>("newKaFileAnalyzer");
    ASSERT_NE(identify, nullptr);
    ASSERT_NE(newAnalyzer, nullptr);
    EXPECT_STREQ(identify(kaModuleKindReader), "KA Image File Reader");

    std::unique_ptr<KaFileAnalyzer, KaReleaser> analyzer(newAnalyzer());
    ASSERT_NE(analyzer, nullptr);
    testing::RecordingStream stream(windowsImage);
    ASSERT_EQ(analyzer->identify(&stream, nullptr), kaRecognised) << windowsImage;
    std::unique_ptr<KaFileReader, KaReleaser> reader(analyzer->createReader(&stream));
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->open(0), 1);
    KaWord width = 0;
    // The expected width is the NCOLS value of the header, so this shows that the side file was
    // found and parsed.
    ASSERT_EQ(reader->getTag(256, &width), 1);
    EXPECT_EQ(width, 100u);
    std::vector<std::uint8_t> row(100);
    for (std::int32_t r = 0; r < 50; ++r) {
        ASSERT_EQ(reader->readRow(r, row.data()), 1) << "row " << r;
        ASSERT_EQ(std::count(row.begin(), row.end(), 0x2a), 100) << "row " << r;
    }
}

}  // namespace
}  // namespace kaspotrd
