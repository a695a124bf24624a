// A small writer of one JSON document.
#include "report/json_writer.h"

#include <cmath>
#include <cstdio>

namespace kaspot {

namespace {

// The length of the valid UTF-8 sequence at text[at], or 0 when none starts there.
std::size_t utf8Length(const std::string& text, std::size_t at) {
    auto byte = [&](std::size_t i) {
        return static_cast<unsigned char>(text[i]);
    };
    unsigned char lead = byte(at);
    // Bytes 0x80 to 0xC1 cannot lead: they are continuation bytes, or would start an overlong
    // two-byte form.
    std::size_t length = lead < 0x80                   ? 1
                         : lead >= 0xC2 && lead < 0xE0 ? 2
                         : lead >= 0xE0 && lead < 0xF0 ? 3
                         : lead >= 0xF0 && lead < 0xF5 ? 4
                                                       : 0;
    // Tested before the loop so that no continuation byte is read past the end of text.
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    // Overlong three- and four-byte forms, surrogates and code points above U+10FFFF.
    if ((lead == 0xE0 && byte(at + 1) < 0xA0) || (lead == 0xED && byte(at + 1) >= 0xA0) ||
        (lead == 0xF0 && byte(at + 1) < 0x90) || (lead == 0xF4 && byte(at + 1) >= 0x90)) {
        return 0;
    }
    return length;
}

}  // namespace

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[at]);
        std::size_t length = utf8Length(text, at);
        if (length == 0) {
            out += "\\ufffd";
            ++at;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out.append(text, at, length);
        }
        at += length;
    }
    return out + "\"";
}

// Runs before every value. needsComma_ holds one flag per open container, innermost last, and is
// empty at the top level, where no comma is written. Array elements pass a null key.
void JsonWriter::member(const char* key) {
    if (!needsComma_.empty()) {
        if (needsComma_.back()) {
            text_ += ',';
        }
        needsComma_.back() = true;
    }
    if (key != nullptr) {
        text_ += jsonString(key) + ':';
    }
}

// member comes before the push, so the comma is decided by the enclosing container and the new one
// starts without any.
void JsonWriter::open(const char* key, char bracket) {
    member(key);
    text_ += bracket;
    needsComma_.push_back(false);
}

// Needs a matching open, since popping an empty vector is undefined. The enclosing flag was set
// when this container opened, so its next sibling gets a comma.
void JsonWriter::close(char bracket) {
    text_ += bracket;
    needsComma_.pop_back();
}

void JsonWriter::string(const char* key, const char* value) {
    member(key);
    text_ += value != nullptr ? jsonString(value) : "null";
}

void JsonWriter::boolean(const char* key, bool value) {
    member(key);
    text_ += value ? "true" : "false";
}

void JsonWriter::integer(const char* key, std::optional<std::uint32_t> value) {
    member(key);
    text_ += value ? std::to_string(*value) : "null";
}

void JsonWriter::integer64(const char* key, std::uint64_t value) {
    member(key);
    text_ += std::to_string(value);
}

void JsonWriter::number(const char* key, std::optional<float> value) {
    member(key);
    // JSON has no literal for NaN or infinity.
    if (!value || !std::isfinite(*value)) {
        text_ += "null";
        return;
    }
    char digits[32];
    // Nine significant digits are enough to read back the same float.
    std::snprintf(digits, sizeof digits, "%.9g", static_cast<double>(*value));
    text_ += digits;
}

}  // namespace kaspot
