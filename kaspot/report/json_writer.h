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

// Builds an object or array; members are added in order and commas placed between them.
class JsonWriter {
public:
    void beginObject(const char* key = nullptr) { open(key, '{'); }
    void endObject() { close('}'); }
    void beginArray(const char* key = nullptr) { open(key, '['); }
    void endArray() { close(']'); }
    void string(const char* key, const char* value);  // null becomes JSON null
    void boolean(const char* key, bool value);
    void integer(const char* key, std::optional<std::uint32_t> value);  // empty becomes null
    void integer64(const char* key, std::uint64_t value);
    void number(const char* key, std::optional<float> value);           // empty or not finite becomes null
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
