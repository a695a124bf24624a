// The names of one folder, kept sorted between lookups so that finding a side file whose name differs in letter
// case does not list the folder again for every image in it: a folder of n images then costs n lookups of
// log n, not n listings of n names.
//
// The names are those of the folder last listed, kept in storage of fixed size (no allocation, so they are no
// one's live memory, and memory stays bounded); a folder of more names or bytes is listed for each lookup as
// before. A kept listing is used only while the folder's stamp is what it was, and only when the folder had not
// changed for a while before the listing (file times are coarser than the clock: a change soon after a listing
// might leave the stamp as it was).
#ifndef KASPOTRD_RULES_FOLDER_NAMES_H
#define KASPOTRD_RULES_FOLDER_NAMES_H

#ifndef _WIN32

#include <optional>
#include <string>
#include <string_view>

#include "kaspotrd_rules/folder_calls.h"

namespace kaspotrd::rules {

// The entry of folder named name letter case aside: name itself if listed, else the first in byte order.
// Nothing when there is none or the listing fails. Safe from several threads at once.
std::optional<std::string> findNameIgnoringCase(const std::string& folder, std::string_view name,
                                                const DirectoryCalls& calls);

}  // namespace kaspotrd::rules

#endif

#endif  // KASPOTRD_RULES_FOLDER_NAMES_H
