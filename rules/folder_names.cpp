// The names of the folder last listed, sorted letter case aside, and the plain listing for a folder whose names
// are not kept.
#include "folder_names.h"

#ifndef _WIN32

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "kaspotrd_rules/ascii_case.h"
#include "kaspotrd_rules/side_files.h"

namespace kaspotrd::rules {

namespace {

// The most names and bytes of names (each with its zero) kept: a folder of 50,000 images and three files each
// fits in either.
constexpr std::size_t mostKeptNames = std::size_t{1} << 18;
constexpr std::size_t mostKeptBytes = std::size_t{4} << 20;
// The lookups in one listing answered by reading all its names before they are sorted for the rest: a process
// that opens one image (gdalinfo) makes a few, and sorting costs more than reading them through.
constexpr int lookupsBeforeSorting = 8;
// How long a folder must have been unchanged when it is listed for the listing to be kept: longer than a file
// system's time steps (a timer tick on Linux's own, two seconds on FAT).
constexpr std::int64_t settledNanoseconds = std::int64_t{2} * 1'000'000'000;

// An open listing, closed on every path out.
class DirectoryListing {
public:
    DirectoryListing(const DirectoryCalls& calls, const char* path)
        : calls_(calls), directory_(calls.openDirectory(path)) {}
    ~DirectoryListing() {
        if (directory_ != noFolder) {
            calls_.closeDirectory(directory_);
        }
    }
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;

    bool isOpen() const { return directory_ != noFolder; }
    // The next name, null at the end; false when the listing fails.
    bool next(const char*& name) { return calls_.readDirectoryEntry(directory_, name); }

private:
    const DirectoryCalls& calls_;
    FolderHandle directory_;
};

// Orders names letter case aside.
bool foldedLess(std::string_view a, std::string_view b) {
    std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        auto left = static_cast<unsigned char>(asciiLower(a[i]));
        auto right = static_cast<unsigned char>(asciiLower(b[i]));
        if (left != right) {
            return left < right;
        }
    }
    return a.size() < b.size();
}

// Orders names letter case aside, and names equal so by their bytes.
bool foldedThenByteLess(std::string_view a, std::string_view b) {
    return foldedLess(a, b) || (!foldedLess(b, a) && a < b);
}

// The folder listed for this one lookup.
std::optional<std::string> scanFor(const std::string& folder, std::string_view name, const DirectoryCalls& calls) {
    DirectoryListing listing(calls, folder.c_str());
    if (!listing.isOpen()) {
        return std::nullopt;
    }
    SideNameChoice choice(name);
    for (;;) {
        const char* entry = nullptr;
        if (!listing.next(entry)) {
            return std::nullopt;
        }
        if (entry == nullptr || !choice.offer(entry)) {
            return choice.chosen();
        }
    }
}

enum class Listed { kept, failed, tooLarge };

class KeptNames {
public:
    // Whether the names kept are those of folder, listed through calls, and it is as it was.
    bool holds(const std::string& folder, const DirectoryCalls& calls, const DirectoryStamp& stamp) const {
        return valid_ && calls_ == &calls && stamp_ == stamp && folder == folder_;
    }

    // Lists folder into the storage, sorted; valid only once keep is called.
    Listed list(const std::string& folder, const DirectoryCalls& calls) {
        valid_ = false;
        count_ = 0;
        used_ = 0;
        DirectoryListing listing(calls, folder.c_str());
        if (!listing.isOpen()) {
            return Listed::failed;
        }
        for (;;) {
            const char* entry = nullptr;
            if (!listing.next(entry)) {
                return Listed::failed;
            }
            if (entry == nullptr) {
                break;
            }
            std::size_t length = std::strlen(entry);
            if (count_ == mostKeptNames || length + 1 > mostKeptBytes - used_) {
                return Listed::tooLarge;
            }
            std::memcpy(bytes_ + used_, entry, length + 1);
            starts_[count_++] = static_cast<std::uint32_t>(used_);
            used_ += length + 1;
        }
        lookups_ = 0;
        sorted_ = false;
        return Listed::kept;
    }

    // Keeps the listing just made as folder's at stamp, unless the folder's path is too long to keep.
    void keep(const std::string& folder, const DirectoryCalls& calls, const DirectoryStamp& stamp) {
        if (folder.size() >= sizeof folderBytes_) {
            return;
        }
        std::memcpy(folderBytes_, folder.c_str(), folder.size() + 1);
        folder_ = std::string_view(folderBytes_, folder.size());
        calls_ = &calls;
        stamp_ = stamp;
        valid_ = true;
    }

    void forget() { valid_ = false; }

    // The choice for name among the names listed: read through for the first few lookups, then sorted once.
    std::optional<std::string> find(std::string_view name) {
        if (!sorted_ && ++lookups_ <= lookupsBeforeSorting) {
            SideNameChoice choice(name);
            for (std::size_t i = 0; i < count_; ++i) {
                if (!choice.offer(nameAt(starts_[i]))) {
                    break;
                }
            }
            return choice.chosen();
        }
        if (!sorted_) {
            std::sort(starts_, starts_ + count_, [this](std::uint32_t a, std::uint32_t b) {
                return foldedThenByteLess(nameAt(a), nameAt(b));
            });
            sorted_ = true;
        }
        const std::uint32_t* group =
            std::lower_bound(starts_, starts_ + count_, name, [this](std::uint32_t at, std::string_view key) {
                return foldedLess(nameAt(at), key);
            });
        SideNameChoice choice(name);
        for (; group != starts_ + count_ && equalsIgnoringAsciiCase(nameAt(*group), name); ++group) {
            if (!choice.offer(nameAt(*group))) {
                break;
            }
        }
        return choice.chosen();
    }

private:
    std::string_view nameAt(std::uint32_t start) const { return std::string_view(bytes_ + start); }

    bool valid_ = false;
    char folderBytes_[PATH_MAX] = {};
    std::string_view folder_;
    const DirectoryCalls* calls_ = nullptr;
    DirectoryStamp stamp_;
    std::size_t count_ = 0;
    std::size_t used_ = 0;
    int lookups_ = 0;
    bool sorted_ = false;
    std::uint32_t starts_[mostKeptNames] = {};
    char bytes_[mostKeptBytes] = {};
};

bool settled(const DirectoryStamp& stamp) {
    auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
                   .count();
    return stamp.changed <= now - settledNanoseconds;
}

std::mutex keptGuard;
KeptNames kept;

}  // namespace

std::optional<std::string> findNameIgnoringCase(const std::string& folder, std::string_view name,
                                                const DirectoryCalls& calls) {
    std::lock_guard<std::mutex> lock(keptGuard);
    DirectoryStamp before;
    bool stamped = calls.directoryStamp(folder.c_str(), before);
    if (stamped && kept.holds(folder, calls, before)) {
        return kept.find(name);
    }
    kept.forget();
    if (!stamped || !settled(before)) {
        return scanFor(folder, name, calls);
    }
    switch (kept.list(folder, calls)) {
        case Listed::failed:
            return std::nullopt;
        case Listed::tooLarge:
            return scanFor(folder, name, calls);
        case Listed::kept:
            break;
    }
    DirectoryStamp after;
    if (calls.directoryStamp(folder.c_str(), after) && after == before) {
        kept.keep(folder, calls, before);  // unchanged while listed
    }
    return kept.find(name);
}

}  // namespace kaspotrd::rules

#endif
