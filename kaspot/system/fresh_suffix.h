// The letters that end kaspot's temporary names, where the system does not choose them itself.
#ifndef KASPOT_SYSTEM_FRESH_SUFFIX_H
#define KASPOT_SYSTEM_FRESH_SUFFIX_H

#include <cstddef>
#include <string>

namespace kaspot::os {

// As many letters as mkstemp's XXXXXX.
inline constexpr std::size_t freshSuffixLength = 6;

// Letters that differ from one call to the next and from one process to another.
std::string freshSuffix();

}  // namespace kaspot::os

#endif  // KASPOT_SYSTEM_FRESH_SUFFIX_H
