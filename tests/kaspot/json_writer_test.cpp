// kaspot's JSON: strings escaped as JSON requires, bytes that are not UTF-8 replaced, members comma-separated.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "report/json_writer.h"

namespace kaspot::testing {
namespace {

struct EscapeCase {
    const char* name;
    // Both texts are std::string because a case may hold a NUL byte, which is why such a case
    // gives its length explicitly.
    std::string text;
    std::string json;
};

// Each invalid byte becomes one U+FFFD on its own, and the bytes after it are read afresh.
const EscapeCase escapeCases[] = {
    {"Plain", "scene.bil", "\"scene.bil\""},
    {"Empty", "", "\"\""},
    {"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
    {"NamedControls", "\n\t\r", "\"\\n\\t\\r\""},
    {"OtherControls", std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
    {"NulByte", std::string("a\0b", 3), "\"a\\u0000b\""},
    {"TwoBytes", "\xc3\xa9t\xc3\xa9", "\"\xc3\xa9t\xc3\xa9\""},
    {"ThreeBytesLowest", "\xe0\xa0\x80", "\"\xe0\xa0\x80\""},
    {"BelowTheSurrogates", "\xed\x9f\xbf", "\"\xed\x9f\xbf\""},
    {"FourBytesHighest", "\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\""},
    {"Latin1Byte", "caf\xe9", "\"caf\\ufffd\""},
    {"OverlongTwoBytes", "\xc0\xaf", "\"\\ufffd\\ufffd\""},
    {"OverlongThreeBytes", "\xe0\x80\xaf", "\"\\ufffd\\ufffd\\ufffd\""},
    {"OverlongFourBytes", "\xf0\x8f\xbf\xbf", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
    {"Surrogate", "\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
    {"AboveTheLastCodePoint", "\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
    {"LeadByteF5", "\xf5\x80", "\"\\ufffd\\ufffd\""},
    {"CutShortAtTheEnd", "a\xe2\x82", "\"a\\ufffd\\ufffd\""},
    {"BadContinuation", "\xc3(", "\"\\ufffd(\""},
    {"LoneContinuation", "\x80z", "\"\\ufffdz\""},
};

TEST(JsonString, EscapesAndReplacesAsJsonRequires) {
    for (const EscapeCase& c : escapeCases) {
        EXPECT_EQ(jsonString(c.text), c.json) << c.name;
    }
}

// One document covers the places where a comma can go wrong: after a nested object or array
// closes, after an empty array, and before the first member at each depth, where none may stand.
TEST(JsonWriter, PlacesCommasBetweenMembersAtEveryDepth) {
    JsonWriter json;
    json.beginObject();
    json.string("image", "a\"b");
    json.beginObject("module");
    // A null value is written as the JSON word null, without quotes.
    json.string("kind0", nullptr);
    json.boolean("ok", true);
    json.endObject();
    json.beginArray("extensions");
    // A null name marks an array element, written without a key or colon.
    json.string(nullptr, "bil");
    json.beginArray();
    json.integer(nullptr, 0);
    // The largest unsigned 32-bit value would come out as -1 if it passed through a signed 32-bit
    // type.
    json.integer(nullptr, 4294967295u);
    json.endArray();
    // An empty array must still count as an element, so a comma goes before it and nothing inside
    // it.
    json.beginArray();
    json.endArray();
    json.endArray();
    json.boolean("opened", false);
    json.endObject();
    EXPECT_EQ(json.text(),
              "{\"image\":\"a\\\"b\",\"module\":{\"kind0\":null,\"ok\":true},"
              "\"extensions\":[\"bil\",[0,4294967295],[]],\"opened\":false}");
}

struct NumberCase {
    std::optional<float> value;
    const char* json;
};

// Nine significant digits give back the same float; what JSON cannot hold is null.
TEST(JsonWriter, NumbersRoundTripAndTheRestIsNull) {
    // 0.1f needs all nine digits, while 72 and -2.5 show that trailing zeros are dropped. JSON has
    // no spelling for infinity or NaN.
    const NumberCase cases[] = {
        {0.1f, "0.100000001"},
        {72.0f, "72"},
        {-2.5f, "-2.5"},
        {3.4028235e38f, "3.40282347e+38"},
        {std::numeric_limits<float>::infinity(), "null"},
        {-std::numeric_limits<float>::infinity(), "null"},
        {std::nanf(""), "null"},
        {std::nullopt, "null"},
    };
    for (const NumberCase& c : cases) {
        JsonWriter json;
        // No array or object is open, so the text is the bare number.
        json.number(nullptr, c.value);
        EXPECT_EQ(json.text(), c.json) << "value " << (c.value ? std::to_string(*c.value) : "empty");
    }
    JsonWriter empty;
    // An absent value keeps its key, so a reader of the JSON sees null instead of a missing
    // member.
    empty.integer("height", std::nullopt);
    EXPECT_EQ(empty.text(), "\"height\":null");
}

// Coordinates and file sizes need more than a float and 32 bits hold: the fewest digits that read back.
TEST(JsonWriter, DoublesRoundTripAndSignedWholeNumbersKeepTheirSign) {
    JsonWriter json;
    json.beginArray();
    json.real(nullptr, 500000.1);
    json.real(nullptr, -0.000277777777777778);
    // This sum is not the double nearest to 0.3, so it needs 17 digits, while 500000.1 above must
    // not be padded to that many.
    json.real(nullptr, 0.1 + 0.2);
    json.real(nullptr, std::numeric_limits<double>::infinity());
    json.real(nullptr, std::nullopt);
    json.wholeNumber(nullptr, -9999);
    // Two to the 40th is 1099511627776, which 32 bits would cut to 0.
    json.wholeNumber(nullptr, std::int64_t{1} << 40);
    json.wholeNumber(nullptr, std::nullopt);
    json.endArray();
    EXPECT_EQ(json.text(), "[500000.1,-0.000277777777777778,0.30000000000000004,null,null,-9999,1099511627776,null]");
}

}  // namespace
}  // namespace kaspot::testing
