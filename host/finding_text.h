// How the checks of an image's files write their findings: each added with its severity and code, and the
// numbers in their messages.
#ifndef KASPOTRD_HOST_FINDING_TEXT_H
#define KASPOTRD_HOST_FINDING_TEXT_H

#include <string>
#include <vector>

#include "host/image_findings.h"

namespace kaspotrd::host {

// value as a message writes it: up to ten significant digits, without trailing zeros ("%.10g").
std::string numberText(double value);

void addFinding(std::vector<Finding>& findings, Severity severity, const char* code, std::string message);

}  // namespace kaspotrd::host

#endif  // KASPOTRD_HOST_FINDING_TEXT_H
