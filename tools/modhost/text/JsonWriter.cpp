#include "text/JsonWriter.h"

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "text/Utf8Text.h"

namespace {

void appendEscape(std::string& out, unsigned code) {
    char escape[8];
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

// nlohmann's document, whose object members keep the order they were added in.
using JsonDocument = nlohmann::ordered_json;

// Prints the value indented by two spaces, one member or element a line, with
// no line feed after it. Strings go through jsonQuoted (nlohmann's own printer
// refuses text that is not UTF-8).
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
    const char* separator = "\n";
    for (auto item = value.begin(); item != value.end(); ++item) {
        out << separator << indent;
        if (isObject) out << jsonQuoted(item.key()) << ": ";
        printIndented(out, item.value(), depth + 1);
        separator = ",\n";
    }
    out << '\n' << std::string(depth * 2, ' ') << (isObject ? '}' : ']');
}

}  // namespace

// The document built so far, and where the next value goes.
struct JsonWriter::Document {
    // Puts the value where the document is at: the root, the next element of
    // the open array, or the member of the open object that key() named.
    JsonDocument& place(JsonDocument value) {
        if (open.empty()) {
            root = std::move(value);
            return root;
        }
        JsonDocument& parent = *open.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return parent.back();
        }
        JsonDocument& member = parent[key];
        member = std::move(value);
        return member;
    }

    JsonDocument root;
    std::vector<JsonDocument*> open;  // the objects and arrays begun and not yet ended
    std::string key;
};

JsonWriter::JsonWriter(std::ostream& out) : out_(out), document_(std::make_unique<Document>()) {}

JsonWriter::~JsonWriter() = default;

void JsonWriter::beginObject() {
    document_->open.push_back(&document_->place(JsonDocument::object()));
}
void JsonWriter::endObject() {
    document_->open.pop_back();
}
void JsonWriter::beginArray() {
    document_->open.push_back(&document_->place(JsonDocument::array()));
}
void JsonWriter::endArray() {
    document_->open.pop_back();
}

void JsonWriter::key(std::string_view name) {
    document_->key = name;
}

void JsonWriter::string(std::string_view text) {
    document_->place(std::string(text));
}

void JsonWriter::number(std::int64_t value) {
    document_->place(value);
}

void JsonWriter::boolean(bool flag) {
    document_->place(flag);
}

void JsonWriter::null() {
    document_->place(nullptr);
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
    printIndented(out_, document_->root, 0);
    out_ << '\n';
}
