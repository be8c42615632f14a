/*
 * Turns a JsonDocument into indented text, and builds one value by value. jsonQuoted writes every
 * string, passing valid UTF-8 sequences through and escaping stray bytes and control characters;
 * printIndented walks the document recursively with it. JsonWriter keeps a stack of pointers to
 * the open containers and places each value under the innermost one, printing nothing until
 * finish().
 */
#include "JsonWriter.h"

#include <cstdio>
#include <string>

#include "Utf8Text.h"

namespace {

void appendEscape(std::string& out, unsigned code) {
    char escape[8];
    // Codes here are single bytes, so the backslash, the u, four hex digits and the terminator fit
    // the eight bytes.
    std::snprintf(escape, sizeof escape, "\\u%04X", code);
    out += escape;
}

}  // namespace

std::string jsonQuoted(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) {
            const std::size_t length = utf8SequenceLength(text, i);
            if (length == 0) {
                appendEscape(out, byte);  // not UTF-8: the byte as Latin-1
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    appendEscape(out, byte);
                } else {
                    out += static_cast<char>(byte);
                }
        }
        ++i;
    }
    out += '"';
    return out;
}

namespace {

void printIndented(std::ostream& out, const JsonDocument& value, std::size_t depth) {
    if (value.is_string()) {
        out << jsonQuoted(value.get_ref<const std::string&>());
        return;
    }
    if (!value.is_structured()) {
        out << value.dump();
        return;
    }
    const bool isObject = value.is_object();
    if (value.empty()) {
        out << (isObject ? "{}" : "[]");
        return;
    }
    out << (isObject ? '{' : '[');
    const std::string indent((depth + 1) * 2, ' ');
    // The first item is preceded by a bare line feed and each later one by a comma and line feed,
    // so no comma trails the last.
    const char* separator = "\n";
    for (auto item = value.begin(); item != value.end(); ++item) {
        out << separator << indent;
        if (isObject) out << jsonQuoted(item.key()) << ": ";
        printIndented(out, item.value(), depth + 1);
        separator = ",\n";
    }
    // The closing bracket goes at the parent's indent: for [1] at depth 0 the output is [, then a
    // line of two spaces and 1, then ] on its own line.
    out << '\n' << std::string(depth * 2, ' ') << (isObject ? '}' : ']');
}

}  // namespace

void printJson(std::ostream& out, const JsonDocument& document) {
    printIndented(out, document, 0);
}

JsonDocument& JsonWriter::place(JsonDocument value) {
    if (open_.empty()) {
        document_ = std::move(value);
        return document_;
    }
    JsonDocument& parent = *open_.back();
    // Only the innermost open container gains values, so the pointers kept for its ancestors stay
    // valid.
    if (parent.is_array()) {
        parent.push_back(std::move(value));
        return parent.back();
    }
    // key_ is not cleared, so a second value with no key() between them replaces the member of the
    // same name.
    JsonDocument& member = parent[key_];
    member = std::move(value);
    return member;
}

void JsonWriter::beginObject() {
    open_.push_back(&place(JsonDocument::object()));
}
void JsonWriter::endObject() {
    open_.pop_back();
}
void JsonWriter::beginArray() {
    open_.push_back(&place(JsonDocument::array()));
}
void JsonWriter::endArray() {
    open_.pop_back();
}

void JsonWriter::key(std::string_view name) {
    key_ = name;
}

void JsonWriter::string(std::string_view text) {
    place(std::string(text));
}

void JsonWriter::number(std::int64_t value) {
    place(value);
}

void JsonWriter::boolean(bool flag) {
    place(flag);
}

void JsonWriter::null() {
    place(nullptr);
}

void JsonWriter::stringMember(std::string_view name, std::string_view text) {
    key(name);
    string(text);
}

void JsonWriter::numberMember(std::string_view name, std::int64_t value) {
    key(name);
    number(value);
}

void JsonWriter::finish() {
    printJson(out_, document_);
    out_ << '\n';
}
