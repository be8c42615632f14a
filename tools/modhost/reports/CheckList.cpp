#include "reports/CheckList.h"

#include <algorithm>
#include <string>

#include "text/JsonWriter.h"
#include "validation/ValidationCheck.h"

namespace {

// A check's text for an author; empty where its declaration has none.
std::string_view authorText(const char* text) {
    return text == nullptr ? std::string_view() : std::string_view(text);
}

void listChecksAsText(std::ostream& out) {
    std::size_t width = 0;
    for (const ValidationCheck& check : allChecks())
        width = std::max(width, std::string(check.name).size());
    for (const ValidationCheck& check : allChecks()) {
        const std::string name = check.name;
        out << name << std::string(width - name.size() + 2, ' ') << check.description << '\n';
    }
}

void listChecksAsJson(std::ostream& out) {
    JsonWriter json(out);
    json.beginArray();
    for (const ValidationCheck& check : allChecks()) {
        json.beginObject();
        json.stringMember("name", check.name);
        json.stringMember("description", check.description);
        json.stringMember("failureMeans", authorText(check.failureMeans));
        json.stringMember("fix", authorText(check.fix));
        json.endObject();
    }
    json.endArray();
    json.finish();
}

// The label of a check's section: check_ and its name, with underscores for
// hyphens, as a label of Doxygen's pages takes them.
std::string sectionLabel(std::string_view name) {
    std::string label = "check_" + std::string(name);
    std::replace(label.begin(), label.end(), '-', '_');
    return label;
}

// A check's text as Markdown prose that shows as typed. Outside double
// quotes, angle brackets (the template's placeholders, <your name>) become
// the entities that show them rather than tags, and a double hyphen (an
// option, --seed) is escaped, which Doxygen would otherwise print as a dash.
// Inside quotes Doxygen takes the text as it stands, entities included, so
// it is left alone there.
std::string markdownText(std::string_view text) {
    std::string escaped;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') quoted = !quoted;
        if (quoted) {
            escaped += c;
        } else if (c == '<') {
            escaped += "&lt;";
        } else if (c == '>') {
            escaped += "&gt;";
        } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            escaped += "\\--";
            ++i;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// A section a check, for the API reference's page of the checks (Doxygen
// reads the section labels) and for a reader at a terminal.
void listChecksAsMarkdown(std::ostream& out) {
    for (const ValidationCheck& check : allChecks()) {
        out << "## " << check.name << " {#" << sectionLabel(check.name) << "}\n\n"
            << "Checks that " << markdownText(check.description) << ".\n\n"
            << "**What a failure means.** " << markdownText(authorText(check.failureMeans))
            << "\n\n"
            << "**How to fix it.** " << markdownText(authorText(check.fix)) << "\n\n";
    }
}

}  // namespace

void writeCheckList(std::ostream& out, CheckListFormat format) {
    switch (format) {
        case CheckListFormat::Text:
            return listChecksAsText(out);
        case CheckListFormat::Json:
            return listChecksAsJson(out);
        case CheckListFormat::Markdown:
            return listChecksAsMarkdown(out);
    }
}
