// The stream over an image on a GDAL virtual path.
#include "vsi/vsi_stream.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "vsi/side_text.h"

namespace kaspotrd::gdal {

std::unique_ptr<VsiStream> VsiStream::open(const std::string& virtualPath, std::string modulePath,
                                           host::Failure& failure) {
    std::optional<std::uint64_t> size = regularFileSize(virtualPath);
    if (!size) {
        failure = {host::Status::imageUnreadable, "image " + virtualPath + " does not exist or is not a regular file"};
        return nullptr;
    }
    // A VSILFILE is the file system handler's VSIVirtualHandle, as GDAL's own VSIF*L calls take it.
    auto* handle = reinterpret_cast<VSIVirtualHandle*>(VSIFOpenL(virtualPath.c_str(), "rb"));
    if (handle == nullptr) {
        failure = {host::Status::imageUnreadable, "cannot open image " + virtualPath};
        return nullptr;
    }
    return std::unique_ptr<VsiStream>(new VsiStream(handle, std::move(modulePath), *size));
}

VsiStream::VsiStream(VSIVirtualHandle* handle, std::string modulePath, std::uint64_t size)
    : HostStream(size), handle_(handle), modulePath_(std::move(modulePath)) {}

VsiStream::~VsiStream() { VSIFCloseL(reinterpret_cast<VSILFILE*>(handle_)); }

// The handle is open from construction on; the mode (the driver passes 0, reading) asks for nothing more.
std::int32_t VsiStream::open(KaWord /*mode*/) { return 1; }

// At most what the size leaves from the position: a file that shrank, or a server that stops answering, gives
// fewer bytes, which fails the row being read.
std::uint32_t VsiStream::read(void* buffer, std::uint32_t count) {
    if (refusesRead(buffer, count) || position() >= size() || handle_->Seek(position(), SEEK_SET) != 0) {
        return 0;
    }
    std::uint64_t wanted = std::min<std::uint64_t>(count, size() - position());
    std::size_t got = handle_->Read(buffer, 1, static_cast<std::size_t>(wanted));
    advance(got);
    return static_cast<std::uint32_t>(got);
}

}  // namespace kaspotrd::gdal
