// What an analyzer of the module says of the format it reads.
#include "host/module_identity.h"

namespace kaspotrd::host {

std::vector<std::string> analyzerExtensions(KaFileAnalyzer& analyzer) {
    std::vector<std::string> extensions;
    const char* const* list = analyzer.fileExtensions();
    for (std::size_t i = 0; list != nullptr && list[i] != nullptr && i < mostAnalyzerExtensions; ++i) {
        extensions.emplace_back(list[i]);
    }
    return extensions;
}

}  // namespace kaspotrd::host
