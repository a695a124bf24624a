// A small writer of one JSON document, with strings escaped as JSON requires.
#ifndef KASPOT_JSON_WRITER_H
#define KASPOT_JSON_WRITER_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kaspot {

// text as a JSON string literal, quotes included; bytes that are not valid UTF-8 become U+FFFD.
std::string jsonString(const std::string& text);

// value in the fewest significant digits, 15 to 17, that read back as value (500000.1, not 500000.09999999998).
std::string shortestDecimal(double value);

// Builds an object or array; members are added in order and commas placed between them.
class JsonWriter {
public:
    void beginObject(const char* key = nullptr) { open(key, '{'); }
    void endObject() { close('}'); }
    void beginArray(const char* key = nullptr) { open(key, '['); }
    void endArray() { close(']'); }
    void string(const char* key, const char* value);  // null becomes JSON null
    void boolean(const char* key, bool value);
    void integer(const char* key, std::optional<std::uint32_t> value);     // empty becomes null
    void number(const char* key, std::optional<float> value);              // empty or not finite becomes null
    void wholeNumber(const char* key, std::optional<std::int64_t> value);  // empty becomes null
    // As shortestDecimal writes it; empty or not finite becomes null.
    void real(const char* key, std::optional<double> value);
    const std::string& text() const { return text_; }

private:
    void open(const char* key, char bracket);
    void close(char bracket);
    void member(const char* key);

    std::string text_;
    std::vector<bool> needsComma_;
};

}  // namespace kaspot

#endif  // KASPOT_JSON_WRITER_H
