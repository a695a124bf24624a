// Where kaspot meets the host library: each failure status becomes its own exit code, with the message kept.
#include <gtest/gtest.h>

#include "cli/host_edge.h"
#include "system/exit_error.h"

namespace kaspot::testing {
namespace {

struct StatusCase {
    host::Status status;
    int exitCode;
};

TEST(ExitCodes, EachHostStatusHasItsExitCode) {
    const StatusCase cases[] = {
        {host::Status::ok, 0},
        {host::Status::moduleUnusable, 3},
        {host::Status::imageUnreadable, 4},
        {host::Status::notRecognised, 5},
        {host::Status::openRefused, 6},
    };
    for (const StatusCase& c : cases) {
        EXPECT_EQ(exitCodeFor(c.status), c.exitCode) << "status " << static_cast<int>(c.status);
    }
}

TEST(ExitCodes, ARaisedFailureCarriesItsCodeAndMessage) {
    host::Failure failure{host::Status::notRecognised, "scene.bil: header scene.hdr does not exist"};
    try {
        raise(failure);
        ADD_FAILURE() << "raise returned";
    } catch (const ExitError& error) {
        EXPECT_EQ(error.code(), exitNotRecognised);
        EXPECT_STREQ(error.what(), failure.message.c_str());
    }
}

}  // namespace
}  // namespace kaspot::testing
