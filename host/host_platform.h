// kaspot's calls to the operating system, one implementation for POSIX systems and one for Windows.
#ifndef KASPOT_HOST_PLATFORM_H
#define KASPOT_HOST_PLATFORM_H

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace kaspot::platform {

// The module's file name, as it lies beside kaspot and in the installed library directory.
extern const char* const moduleFileName;
// The separator kaspot puts between a directory and a name.
extern const char separator;

// The position of the last directory separator in path (on Windows also the colon of a drive), or npos.
std::size_t lastSeparator(const std::string& path);

// A file open for reading: a descriptor on POSIX systems, a handle on Windows.
using NativeFile = std::intptr_t;
inline constexpr NativeFile noFile = -1;

// Opens path for reading without waiting on a pipe or device; noFile, with the reason in error, when it cannot.
NativeFile openForReading(const std::string& path, std::string& error);
// The size of the open file when it is a regular file.
std::optional<std::uint64_t> regularFileSize(NativeFile file);
// Reads up to count bytes from offset on, leaving no position behind: the count read, 0 at the end, -1 on failure.
std::int64_t readAt(NativeFile file, void* buffer, std::uint32_t count, std::uint64_t offset);
void closeFile(NativeFile file);

bool fileExists(const std::string& path);
bool isDirectory(const std::string& path);
// The names in directory, "." and ".." left out, in no particular order; nothing, with the reason in error,
// when it cannot be listed.
std::optional<std::vector<std::string>> directoryEntries(const std::string& directory, std::string& error);
// A file name as the file system compares names: folded to one letter case where case does not tell names apart.
std::string comparableName(const std::string& name);
// Whether two existing paths name one file (the same file system object, through any link); empty when
// either does not exist.
std::optional<bool> sameExistingFile(const std::string& first, const std::string& second);
// Whether two paths name the same directory entry once their directories are resolved.
bool sameEntry(const std::string& first, const std::string& second);

// A new file of a fresh name that starts with prefix, open for binary writing, with the permissions a plain
// creation would give; null, with the reason in error, when it cannot be made.
std::FILE* createUniqueFile(const std::string& prefix, std::string& name, std::string& error);
// Flushes and puts the file's contents on the disk.
bool flushToDisk(std::FILE* file, std::string& error);
// Renames from onto to, replacing a file there in one step.
bool replaceFile(const std::string& from, const std::string& to, std::string& error);
void removeFile(const std::string& path);
// Until stopped, an interrupt (or the console's closing) removes path before kaspot ends; several paths may be
// held at once, from any thread. Answers the ticket that stops it, -1 when path cannot be held.
int removeOnInterrupt(const std::string& path);
void stopRemovingOnInterrupt(int ticket);
// A duplicate of the open file's handle in the form libtiff's TIFFFdOpen takes, closed by TIFFClose; -1 on failure.
int duplicateForTiff(std::FILE* file);
void closeTiffDuplicate(int duplicate);

bool standardErrorIsTerminal();
// Standard output, set to take bytes as they are (Windows would otherwise turn each line feed into CR LF).
std::FILE* binaryStandardOutput();

// The loaded library, or null with the system's reason in error.
void* loadLibrary(const std::string& path, std::string& error);
using AnyFunction = void (*)();
AnyFunction findFunction(void* library, const char* name);
void unloadLibrary(void* library);
// The running executable's full path; empty when the system does not tell.
std::string executablePath();

// A path as UTF-8, for JSON: converted from the system code page on Windows, as it is elsewhere (where names
// are bytes, and are UTF-8 when they are text at all).
std::string pathAsUtf8(const std::string& path);

// The reason for the latest failed C library call, from errno.
std::string lastCError();

}  // namespace kaspot::platform

#endif  // KASPOT_HOST_PLATFORM_H
