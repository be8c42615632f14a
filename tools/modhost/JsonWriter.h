#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// A JSON document as modhost builds it: nlohmann's document, whose object
// members keep the order they were added in.
using JsonDocument = nlohmann::ordered_json;

// Prints the document indented by two spaces, one member or element a line,
// with no line feed after it. Strings go through jsonQuoted, so that any
// bytes a plug-in hands out give valid JSON (nlohmann's own printer refuses
// text that is not UTF-8).
void printJson(std::ostream& out, const JsonDocument& document);

// Builds a document value by value, in the order it is printed, and prints it
// on finish(): begin an object, name a member with key(), give its value, ...
class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out) : out_(out) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The name of the next member of the current object.
    void key(std::string_view name);

    void string(std::string_view text);
    void number(std::int64_t value);
    void boolean(bool flag);
    void null();

    // A member of the current object: key, then value.
    void stringMember(std::string_view name, std::string_view text);
    void numberMember(std::string_view name, std::int64_t value);

    // Prints the document, then a line feed.
    void finish();

private:
    // Puts the value where the document is at: the root, the next element of
    // the open array, or the member of the open object that key() named.
    JsonDocument& place(JsonDocument value);

    std::ostream& out_;
    JsonDocument document_;
    std::vector<JsonDocument*> open_;  // the objects and arrays begun and not yet ended
    std::string key_;
};

// The text as a JSON string literal, quotes included. Bytes that are not
// valid UTF-8 are taken as Latin-1 and escaped (\u00E9), as are control
// characters.
std::string jsonQuoted(std::string_view text);
