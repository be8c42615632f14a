#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// Builds a document value by value, in the order it is printed, and prints it
// on finish(): begin an object, name a member with key(), give its value, ...
// The document is indented by two spaces, one member or element a line, and
// object members keep the order they were added in. Strings go through
// jsonQuoted, so that any bytes a plug-in hands out give valid JSON.
//
// The document is nlohmann's, a large header-only library: only
// JsonWriter.cpp includes it, so that the reports compile without it.
class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out);
    ~JsonWriter();
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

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
    struct Document;

    std::ostream& out_;
    std::unique_ptr<Document> document_;
};

// The text as a JSON string literal, quotes included. Bytes that are not
// valid UTF-8 are taken as Latin-1 and escaped (\u00E9), as are control
// characters.
std::string jsonQuoted(std::string_view text);
