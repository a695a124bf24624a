// The module's file-error exception, raised when the system fails on a file that is already open.
//
// Together with std::bad_alloc (memory exhaustion) it is one of the two exception kinds that recognition, open
// and the colour table loader turn into a negative answer; every other exception passes to the host unchanged.
#ifndef KASPOTRD_PLATFORM_FILE_ERROR_H
#define KASPOTRD_PLATFORM_FILE_ERROR_H

#include <stdexcept>
#include <string>

namespace kaspotrd::platform {

class FileError : public std::runtime_error {
public:
    explicit FileError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace kaspotrd::platform

#endif  // KASPOTRD_PLATFORM_FILE_ERROR_H
