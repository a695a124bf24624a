// A small strict JSON reader.
#include "kaspot/support/json_value.h"

#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace kaspot::testing {

namespace {

// Reads JSON by recursive descent, one character position moving forward through the text and each
// nested value filled in place in its parent. The parse methods answer false at the first error
// and never step back, so a failure anywhere runs up through the callers and ends as an empty
// result. Containers, strings and numbers are told apart by the first character after white space,
// and a value counts only when nothing but white space follows it.
class Parser {
public:
    explicit Parser(const std::string& text) : text_(text) {}

    std::optional<JsonValue> document() {
        JsonValue value;
        if (!parseValue(value)) {
            return std::nullopt;
        }
        // Anything left after the value fails the whole text: "1 2" gives nothing, "1 \n" gives 1.
        skipSpace();
        return at_ == text_.size() ? std::optional<JsonValue>(std::move(value)) : std::nullopt;
    }

private:
    void skipSpace() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t' || text_[at_] == '\r')) {
            ++at_;
        }
    }

    // On a mismatch only the white space is consumed, so the caller can try another character at
    // the same place.
    bool take(char c) {
        skipSpace();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    bool word(const char* literal) {
        std::string w = literal;
        // compare clips at the end of the text, so a cut-off "tru" is a plain mismatch.
        if (text_.compare(at_, w.size(), w) != 0) {
            return false;
        }
        at_ += w.size();
        return true;
    }

    bool parseValue(JsonValue& value) {
        skipSpace();
        if (at_ >= text_.size()) {
            return false;
        }
        char c = text_[at_];
        if (c == '{') {
            return parseObject(value);
        }
        if (c == '[') {
            return parseArray(value);
        }
        if (c == '"') {
            value.kind = JsonValue::Kind::string;
            return parseString(value.string);
        }
        if (word("true") || word("false")) {
            value.kind = JsonValue::Kind::boolean;
            // c still holds the letter from before word moved on, which tells true from false.
            value.boolean = c == 't';
            return true;
        }
        // The kind stays as it was: callers pass a fresh JsonValue, which starts as null.
        if (word("null")) {
            return true;
        }
        return parseNumber(value);
    }

    bool parseNumber(JsonValue& value) {
        std::size_t start = at_;
        while (at_ < text_.size() && std::string("+-0123456789.eE").find(text_[at_]) != std::string::npos) {
            ++at_;
        }
        if (start == at_) {
            return false;
        }
        std::string digits = text_.substr(start, at_ - start);
        char* end = nullptr;
        value.number = std::strtod(digits.c_str(), &end);
        value.kind = JsonValue::Kind::number;
        // The run of number characters is gathered loosely and strtod must use all of it: for
        // "1.5e" it stops at the e, so the value is refused.
        return *end == '\0';
    }

    // Expects at_ on the opening quote and leaves it just past the closing one.
    bool parseString(std::string& out) {
        ++at_;
        while (at_ < text_.size()) {
            char c = text_[at_++];
            if (c == '"') {
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) {
                return false;
            }
            char e = text_[at_++];
            static const std::string plain = "\"\\/bfnrt";
            static const std::string meant = "\"\\/\b\f\n\r\t";
            // The two strings run in step: n is at index 5 in plain, and index 5 of meant is the
            // line feed.
            if (plain.find(e) != std::string::npos) {
                out += meant[plain.find(e)];
            } else if (e == 'u' && at_ + 4 <= text_.size()) {
                unsigned code = static_cast<unsigned>(std::stoul(text_.substr(at_, 4), nullptr, 16));
                at_ += 4;
                appendUtf8(out, code);
            } else {
                return false;
            }
        }
        return false;
    }

    // Writes one to three bytes by size of code: 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC.
    static void appendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool parseArray(JsonValue& value) {
        value.kind = JsonValue::Kind::array;
        ++at_;
        if (take(']')) {
            return true;
        }
        do {
            value.array.emplace_back();
            // A comma must be followed by a value, so "[1,]" fails here on the bracket.
            if (!parseValue(value.array.back())) {
                return false;
            }
        } while (take(','));
        return take(']');
    }

    bool parseObject(JsonValue& value) {
        value.kind = JsonValue::Kind::object;
        ++at_;
        if (take('}')) {
            return true;
        }
        do {
            std::string key;
            skipSpace();
            if (at_ >= text_.size() || text_[at_] != '"' || !parseString(key) || !take(':')) {
                return false;
            }
            // The duplicate check must come first, because object[key] creates the member that
            // parseValue then fills.
            if (value.object.count(key) != 0 || !parseValue(value.object[key])) {
                return false;
            }
        } while (take(','));
        return take('}');
    }

    // Held by reference, so the text must outlive the parser.
    const std::string& text_;
    std::size_t at_ = 0;
};

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const { return object.at(key); }

const JsonValue& JsonValue::operator[](std::size_t index) const { return array.at(index); }

std::optional<JsonValue> parseJson(const std::string& text) { return Parser(text).document(); }

}  // namespace kaspot::testing
