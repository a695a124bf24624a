// What an analyzer of the module says of the format it reads, in the forms the hosts use.
#ifndef KASPOTRD_HOST_MODULE_IDENTITY_H
#define KASPOTRD_HOST_MODULE_IDENTITY_H

#include <cstddef>
#include <string>
#include <vector>

#include <kaspotrd80/interfaces.h>

namespace kaspotrd::host {

// The most extensions a host takes from an analyzer's list: a list without its null end is not read on for ever.
inline constexpr std::size_t mostAnalyzerExtensions = 64;

// The analyzer's file extensions, as it lists them up to its null entry (none for a null list), at most
// mostAnalyzerExtensions of them.
std::vector<std::string> analyzerExtensions(KaFileAnalyzer& analyzer);

}  // namespace kaspotrd::host

#endif  // KASPOTRD_HOST_MODULE_IDENTITY_H
