// Text for a message that a terminal shows as it is: a file name may hold any byte, and a terminal obeys the
// control bytes among them (moving the cursor, clearing the screen, setting its title).
#ifndef KASPOTRD_HOST_PRINTABLE_TEXT_H
#define KASPOTRD_HOST_PRINTABLE_TEXT_H

#include <string>

namespace kaspotrd::host {

// text with each control byte written as "\xNN": the C0 controls and DEL, and the C1 controls both as UTF-8
// (U+0080 to U+009F) and as single bytes outside UTF-8 (0x9B starts a control sequence on 8-bit terminals).
// Every other byte, UTF-8 or not, is kept.
std::string printableText(const std::string& text);

}  // namespace kaspotrd::host

#endif  // KASPOTRD_HOST_PRINTABLE_TEXT_H
