// How the checks of an image's files write their findings.
#include "host/finding_text.h"

#include <cstdio>
#include <utility>

namespace kaspotrd::host {

std::string numberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

void addFinding(std::vector<Finding>& findings, Severity severity, const char* code, std::string message) {
    findings.push_back(Finding{severity, code, std::move(message)});
}

}  // namespace kaspotrd::host
