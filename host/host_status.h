// How the host library reports a failure: a status that tells the kind and a message that names the file. Each
// host decides what a status becomes at its own edge (kaspot an exit code, the GDAL driver a GDAL error).
#ifndef KASPOTRD_HOST_HOST_STATUS_H
#define KASPOTRD_HOST_HOST_STATUS_H

#include <string>

namespace kaspotrd::host {

enum class Status {
    ok,
    moduleUnusable,   // the module does not load, lacks an export, is no image reader or makes no analyzer
    imageUnreadable,  // the image file does not exist, cannot be read or is not a regular file
    notRecognised,    // the module does not recognise the file as one of its images
    openRefused,      // the module made no reader, or the reader's open answered 0
};

struct Failure {
    Status status = Status::ok;
    std::string message;  // one line, naming the file
};

}  // namespace kaspotrd::host

#endif  // KASPOTRD_HOST_HOST_STATUS_H
