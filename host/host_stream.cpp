// What every stream a host lends the module has: seeking and the guard over the host's row buffer.
#include "host/host_stream.h"

namespace kaspotrd::host {

namespace {
// The module seeks only from the start and from the current position; the hosts' streams also know the end.
constexpr std::int32_t fromEnd = 2;
}  // namespace

std::int32_t HostStream::seek(std::int32_t offset, std::int32_t origin) {
    std::int64_t base = 0;
    if (origin == kaSeekFromCurrent) {
        base = static_cast<std::int64_t>(position_);
    } else if (origin == fromEnd) {
        base = static_cast<std::int64_t>(size_);
    } else if (origin != kaSeekFromStart) {
        return -1;
    }
    std::int64_t target = base + offset;
    if (target < 0) {
        return -1;
    }
    position_ = static_cast<std::uint64_t>(target);
    return 0;
}

void HostStream::guardBuffer(const std::uint8_t* start, std::size_t capacity) {
    guardStart_ = start;
    guardCapacity_ = capacity;
    refusedCount_ = 0;
}

bool HostStream::refusesRead(const void* buffer, std::uint32_t count) {
    if (!overrunsGuard(buffer, count)) {
        return false;
    }
    refusedCount_ = count;
    return true;
}

bool HostStream::overrunsGuard(const void* buffer, std::uint32_t count) const {
    if (guardStart_ == nullptr) {
        return false;
    }
    auto address = reinterpret_cast<std::uintptr_t>(buffer);
    auto start = reinterpret_cast<std::uintptr_t>(guardStart_);
    if (address < start || address - start >= guardCapacity_) {
        return false;
    }
    return count > guardCapacity_ - (address - start);
}

}  // namespace kaspotrd::host
