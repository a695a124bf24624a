// A small JSON reader for checking what kaspot info --json prints; strict, so malformed output fails the test.
#ifndef KASPOT_TESTS_JSON_VALUE_H
#define KASPOT_TESTS_JSON_VALUE_H

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kaspot::testing {

struct JsonValue {
    enum class Kind { null, boolean, number, string, array, object } kind = Kind::null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<JsonValue> array;
    std::map<std::string, JsonValue> object;

    // The member named key; throws std::out_of_range when this is no object or has no such member.
    const JsonValue& operator[](const std::string& key) const;
    const JsonValue& operator[](std::size_t index) const;
};

// The one value text holds (white space around it allowed), or nothing when the text is not valid JSON.
std::optional<JsonValue> parseJson(const std::string& text);

}  // namespace kaspot::testing

#endif  // KASPOT_TESTS_JSON_VALUE_H
