// kaspot's own calls to the operating system (output files, folders, interrupts, the terminal, processors), one
// implementation for POSIX systems and one for Windows. Reading the image and loading the module are the host
// library's (host/host_system.h).
#ifndef KASPOT_SYSTEM_OS_H
#define KASPOT_SYSTEM_OS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "host/host_system.h"

namespace kaspot::os {

// The calls kaspot shares with every host: reading the image, names and separators, whether a file exists.
using kaspotrd::host::system::closeFile;
using kaspotrd::host::system::fileExists;
using kaspotrd::host::system::lastSeparator;
using kaspotrd::host::system::NativeFile;
using kaspotrd::host::system::noFile;
using kaspotrd::host::system::openForReading;
using kaspotrd::host::system::regularFileSize;
using kaspotrd::host::system::separator;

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
// creation would give; null, with the reason in error, when it cannot be made, and once an interrupt has arrived.
// From before the file exists until stopRemovingOnInterrupt(interruptTicket), an interrupt (or the console's
// closing) removes it before kaspot ends. Where the system can, the file is held while open and marked as
// kaspot's temporary, the proof removeIfLeftOver asks for.
std::FILE* createUniqueFile(const std::string& prefix, std::string& name, int& interruptTicket, std::string& error);
// A file in directory without a name, open for binary writing like createUniqueFile's, where the system makes
// such files (Linux's O_TMPFILE): a process killed while writing it leaves nothing. Null where it cannot.
std::FILE* createUnnamedFile(const std::string& directory);
// Flushes and puts the file's contents on the disk.
bool flushToDisk(std::FILE* file, std::string& error);

// Whether putting a file in place may replace one that stands under its name.
enum class Placing { replace, refuseExisting };
enum class Placed { done, nameExists, failed };
// Renames from to to in one step: over a file there, or, refusing, failing with nameExists when the name exists
// at that moment, whoever made it.
Placed moveFile(const std::string& from, const std::string& to, Placing placing, std::string& error);
// Gives the file of createUniqueFile at from the name to, as moveFile does, and ends its mark. Where the system
// renames open files the file stays open and held until then, so that no other kaspot can take it for a
// left-over meanwhile; on Windows it is closed first (file becomes null).
Placed moveTemporary(std::FILE*& file, const std::string& from, const std::string& to, Placing placing,
                     std::string& error);
// Gives a file of createUnnamedFile the name to, in one step like moveFile; when replacing, by way of a fresh
// name that starts with temporaryPrefix.
Placed nameUnnamedFile(std::FILE* file, const std::string& to, const std::string& temporaryPrefix, Placing placing,
                       std::string& error);
// What removeIfLeftOver found at a name of kaspot's temporaries.
enum class LeftOver {
    removed,   // a temporary an earlier, killed kaspot left behind
    gone,      // nothing there (any more)
    inUse,     // the temporary of a kaspot still running, or a file changed after this run began: left
    unproven,  // older, and not provably kaspot's (no mark, where a file system keeps none, or no regular file): left
};
// Removes path when it is a temporary kaspot marked when it made it, that no process holds open and that was
// last changed before this process started. A name alone is no proof: a user's file may be named so.
LeftOver removeIfLeftOver(const std::string& path);
void removeFile(const std::string& path);
// Ends an interrupt's removal of a file of createUniqueFile; -1 is no ticket.
void stopRemovingOnInterrupt(int ticket);
// A duplicate of the open file's handle in the form libtiff's TIFFFdOpen takes, closed by TIFFClose; -1 on failure.
int duplicateForTiff(std::FILE* file);
void closeTiffDuplicate(int duplicate);

bool standardErrorIsTerminal();
bool standardOutputIsTerminal();
// The columns of the terminal on standard error; 80 when it tells none.
std::size_t terminalColumns();
// From now on, a change of the terminal's size is noted for terminalResized (SIGWINCH, its handler restarting
// the calls it stops).
void watchTerminalSize();
// Whether the terminal's size may have changed since the last call: a SIGWINCH since then; on Windows, whose
// console signals no change, always.
bool terminalResized();
// Makes the terminal on standard error take ESC [ K (clear to the end of the line); false where it cannot (a
// console older than Windows 10), where a line is blanked with spaces instead.
bool enableLineClearing();
// Whether an interrupt clears the line drawn on the terminal (ESC [ K, once enableLineClearing answered yes)
// before kaspot ends: set while a progress line is shown, which takes the interrupt from then on.
void clearLineOnInterrupt(bool clear);
// A write to a closed pipe fails with EPIPE (the output failure it is) instead of ending kaspot by SIGPIPE.
void ignoreBrokenPipes();
// The processors this process may run on (at least 1).
unsigned availableProcessors();
// Standard output, set to take bytes as they are (Windows would otherwise turn each line feed into CR LF).
std::FILE* binaryStandardOutput();

// The running executable's full path; empty when the system does not tell.
std::string executablePath();

// A path as UTF-8, for JSON: converted from the system code page on Windows, as it is elsewhere (where names
// are bytes, and are UTF-8 when they are text at all).
std::string pathAsUtf8(const std::string& path);

// The reason for the latest failed C library call, from errno.
std::string lastCError();

}  // namespace kaspot::os

#endif  // KASPOT_SYSTEM_OS_H
