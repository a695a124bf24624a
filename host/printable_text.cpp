// Control bytes of a message written so that a terminal shows them rather than obeys them.
#include "host/printable_text.h"

#include <cstdio>

namespace kaspotrd::host {

namespace {

bool isC0OrDelete(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

bool isC1(unsigned char byte) { return byte >= 0x80 && byte <= 0x9f; }

bool isContinuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

// The length of the well-formed UTF-8 sequence that starts at text[at] with a byte of 0xc2 or more, or 0.
std::size_t utf8Length(const std::string& text, std::size_t at) {
    auto byteAt = [&](std::size_t offset) {
        return at + offset < text.size() ? static_cast<unsigned char>(text[at + offset]) : 0;
    };
    unsigned char lead = byteAt(0);
    if (lead < 0xc2 || lead > 0xf4) {
        return 0;
    }
    std::size_t length = lead <= 0xdf ? 2 : lead <= 0xef ? 3 : 4;
    // The second byte's narrower ranges rule out overlong forms, surrogates and code points past U+10FFFF.
    unsigned char second = byteAt(1);
    unsigned char low = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
    unsigned char high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
    if (second < low || second > high) {
        return 0;
    }
    for (std::size_t offset = 2; offset < length; ++offset) {
        if (!isContinuation(byteAt(offset))) {
            return 0;
        }
    }
    return length;
}

void appendEscaped(std::string& out, unsigned char byte) {
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
    out += escaped;
}

}  // namespace

std::string printableText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        auto byte = static_cast<unsigned char>(text[at]);
        std::size_t length = utf8Length(text, at);
        if (length == 2 && byte == 0xc2 && isC1(static_cast<unsigned char>(text[at + 1]))) {
            appendEscaped(out, byte);  // U+0080 to U+009F
            appendEscaped(out, static_cast<unsigned char>(text[at + 1]));
        } else if (length != 0) {
            out.append(text, at, length);
        } else if (isC0OrDelete(byte) || isC1(byte)) {
            appendEscaped(out, byte);
            length = 1;
        } else {
            out += static_cast<char>(byte);
            length = 1;
        }
        at += length;
    }
    return out;
}

}  // namespace kaspotrd::host
