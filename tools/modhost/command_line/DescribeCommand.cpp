/*
 * Implements the describe command: it parses the command line, loads the plug-in and checks its
 * exports, reads the module's properties, then opens a host session only long enough to create one
 * DSP instance and read its pin table. Everything is copied into a Description, and the session
 * ends before any output is written. Printing then works from that Description alone, either as an
 * aligned text table (printText) or as one JSON document (printJson). Missing texts print as
 * "(none)" in text and as null in JSON. Unnamed direction or datatype codes fall back to their
 * numbers, and a module answering 0 or null ends the command with exit code 1.
 */
#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>

#include "command_line/CommandLine.h"
#include "command_line/Commands.h"
#include "loading/ModuleInfo.h"
#include "session/PinTable.h"
#include "text/BadInput.h"
#include "text/HexText.h"
#include "text/JsonWriter.h"
#include "text/PrintableText.h"

using namespace qk;

namespace {

// Everything describe prints: describeCommand fills it, and both printers only read it.
struct Description {
    ModuleInfo module;
    PinTable table;
};

std::string orNone(const std::optional<std::string>& text) {
    // An absent text prints as "(none)"; a present one is passed through printable first.
    return text ? printable(*text) : "(none)";
}

std::string directionText(std::int32_t direction) {
    // A direction code without a name prints as its bare number, so 7 gives "7".
    return directionName(direction).value_or(std::to_string(direction));
}

std::string datatypeText(std::int32_t datatype) {
    // An unnamed datatype prints with a prefix, so 9 gives "datatype 9".
    return datatypeName(datatype).value_or("datatype " + std::to_string(datatype));
}

std::string flagsText(std::uint32_t flags) {
    std::string text;
    // Joins the names with commas and no spaces; a word with no named flag prints as "-", so the
    // column is never blank.
    for (const std::string& name : flagNames(flags)) text += (text.empty() ? "" : ",") + name;
    return text.empty() ? "-" : text;
}

// A list pin's choices: "OFF=0, ON=1", or "range 0 to 3".
std::string listText(const PinInfo& pin) {
    // A non-list pin gets an empty string, which leaves its last column empty, and printText trims
    // the spaces before it.
    if (!pin.isList()) return {};
    if (!pin.listText) return "no list text";
    const ListLabels list = pin.labels();
    if (!list.readable) return "list text without bounds";
    // A range with items prints through choices(). A range with no items falls through to the
    // loop, finds nothing and ends as "no item".
    if (list.isRange && !list.items.empty()) return "range " + list.choices();
    std::string text;
    for (const ListItem& item : list.items) {
        text +=
            (text.empty() ? "" : ", ") + printable(item.label) + "=" + std::to_string(item.value);
    }
    return text.empty() ? "no item" : text;
}

std::string padded(const std::string& text, std::size_t width) {
    // The width check keeps the unsigned subtraction from wrapping; text already as wide as or
    // wider than width comes back unchanged.
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

std::string withoutTrailingSpaces(std::string text) {
    // For an empty or all-space string, find_last_not_of gives npos, and npos + 1 wraps to 0, so
    // the whole string is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

void printText(const Description& description) {
    const ModuleInfo& module = description.module;
    std::cout << orNone(module.displayName) << '\n';
    std::cout << "  identifier         " << orNone(module.identifier) << '\n';
    // The first about line carries the label, and later lines are indented to the same column;
    // trailing spaces are trimmed, so an empty about line prints as an empty line.
    const auto about =
        module.aboutText ? splitLines(*module.aboutText) : std::vector<std::string>{"(none)"};
    for (std::size_t i = 0; i < about.size(); ++i) {
        std::cout << withoutTrailingSpaces(
                         (i == 0 ? "  about              " : "                     ") +
                         printable(about[i]))
                  << '\n';
    }
    std::cout << "  flags              " << module.moduleFlags << " ("
              << hexText(module.moduleFlags) << ")\n";
    std::cout << "  interface version  " << module.interfaceVersion << '\n';

    const auto& pins = description.table.pins;
    // Only exactly one pin is singular: an empty table prints "0 pins".
    std::cout << pins.size() << (pins.size() == 1 ? " pin" : " pins") << '\n';
    // Widths are kept for the first five columns only. The sixth, the list text, ends the line and
    // needs no padding.
    std::array<std::size_t, 5> widths{};
    std::vector<std::array<std::string, 6>> rows;
    for (const PinInfo& pin : pins) {
        rows.push_back({std::to_string(pin.index), printable(pin.displayName()),
                        directionText(pin.direction), datatypeText(pin.datatype),
                        flagsText(pin.flags), listText(pin)});
        for (std::size_t column = 0; column < widths.size(); ++column) {
            widths[column] = std::max(widths[column], rows.back()[column].size());
        }
    }
    for (const auto& row : rows) {
        // The index column is right-aligned. With widths[0] = 2, index 3 becomes " 3" and 12 stays
        // "12"; widths[0] is never smaller than a cell, so the count cannot wrap.
        std::string line = "  " + std::string(widths[0] - row[0].size(), ' ') + row[0];
        for (std::size_t column = 1; column < widths.size(); ++column) {
            line += "  " + padded(row[column], widths[column]);
        }
        // The list column goes last, and the trim removes the padding left when it is empty.
        std::cout << withoutTrailingSpaces(line + "  " + row[5]) << '\n';
    }
    if (description.table.endless) std::cout << "  ... and a pin for every further index asked\n";
}

void optionalString(JsonWriter& json, const char* key, const std::optional<std::string>& text) {
    // The key is written in every case, with null for an absent text, so each module's document
    // has the same keys.
    json.key(key);
    if (text) {
        json.string(*text);
    } else {
        json.null();
    }
}

void printListJson(JsonWriter& json, const PinInfo& pin) {
    // Called only for list pins that have listText. A range with items becomes {low, high};
    // otherwise the items array is written, and it may be empty.
    const ListLabels list = pin.labels();
    if (list.isRange && !list.items.empty()) {
        json.key("range");
        json.beginObject();
        json.numberMember("low", list.low);
        json.numberMember("high", list.high);
        json.endObject();
        return;
    }
    json.key("items");
    json.beginArray();
    for (const ListItem& item : list.items) {
        json.beginObject();
        json.stringMember("label", item.label);
        json.numberMember("value", item.value);
        json.endObject();
    }
    json.endArray();
}

// Direction and datatype are written both as a name (null when unnamed) and as the raw code, and
// flags as names and as the whole word. No unnamed code is lost.
void printPinJson(JsonWriter& json, const PinInfo& pin) {
    json.beginObject();
    json.numberMember("index", pin.index);
    // Unlike the text table, which uses displayName, this writes the raw optional name.
    optionalString(json, "name", pin.name);
    optionalString(json, "direction", directionName(pin.direction));
    json.numberMember("directionCode", pin.direction);
    optionalString(json, "datatype", datatypeName(pin.datatype));
    json.numberMember("datatypeCode", pin.datatype);
    json.key("flags");
    json.beginArray();
    for (const std::string& name : flagNames(pin.flags)) json.string(name);
    json.endArray();
    json.numberMember("flagsWord", pin.flags);
    // Non-list pins get no listText key. List pins always get one, possibly null, and get range or
    // items only when the text is present.
    if (pin.isList()) {
        optionalString(json, "listText", pin.listText);
        if (pin.listText) printListJson(json, pin);
    }
    json.endObject();
}

void printJson(const Description& description) {
    JsonWriter json(std::cout);
    const ModuleInfo& module = description.module;
    json.beginObject();
    optionalString(json, "displayName", module.displayName);
    optionalString(json, "identifier", module.identifier);
    optionalString(json, "aboutText", module.aboutText);
    json.numberMember("moduleFlags", module.moduleFlags);
    json.numberMember("interfaceVersion", module.interfaceVersion);
    json.key("pins");
    json.beginArray();
    for (const PinInfo& pin : description.table.pins) printPinJson(json, pin);
    json.endArray();
    json.key("morePins");
    // The JSON counterpart of the text table's closing note about further indices.
    json.boolean(description.table.endless);
    json.endObject();
    json.finish();
}

// The command line of describe, its options bound to `asJson`.
std::unique_ptr<CommandLine> describeLine(bool& asJson) {
    // Both describeHelp and describeCommand build their own line, since the flag binds to a bool
    // that the caller owns.
    auto line = std::make_unique<CommandLine>(
        "describe", "Usage: modhost describe PLUGIN [--json] [--config FILE]\n",
        "Prints what getModuleProperties says of the module (names, about text, flags,\n"
        "interface version) and its pin table as a DSP instance describes it with DSP\n"
        "opcode 6: each pin's name, direction, datatype, flags and list items.\n",
        "exit codes: 0 done, 1 the module misbehaved, 2 bad input\n");
    line->addFlag("--json", asJson, "the same as one JSON document");
    return line;
}

}  // namespace

std::string describeHelp() {
    // A throwaway flag, used only so the help can be rendered.
    bool asJson = false;
    return describeLine(asJson)->help();
}

int describeCommand(std::span<const std::string> words) {
    bool asJson = false;
    const auto line = describeLine(asJson);
    line->parse(words);
    const auto plugin = loadPlugin(line->onePositional("PLUGIN"));
    requireExports(*plugin);
    Description description;
    description.module = readModuleInfo(plugin->getModuleProperties());
    // An answer of 0 means no module: exit code 1 before any instance is created.
    if (description.module.answer == 0) {
        std::cerr << "modhost: " << plugin->path()
                  << ": getModuleProperties(0) answered 0: no module\n";
        return 1;
    }
    {
        // The session lives only in this block, so it ends before printing and also on the early
        // return below.
        HostSession session(*plugin);
        DspInstanceRecord* dsp = session.createDsp();
        if (dsp == nullptr) {
            // A null DSP counts as the module misbehaving, which gives exit code 1.
            std::cerr << "modhost: " << plugin->path() << ": makeModule(0, 1) answered null\n";
            return 1;
        }
        description.table = readPinTable(session, dsp);
    }
    if (asJson) {
        printJson(description);
    } else {
        printText(description);
    }
    return 0;
}

const Command kDescribeCommand = {"describe",
                                  describeCommand,
                                  describeHelp,
                                  true,
                                  "modhost describe PLUGIN [--json]",
                                  "prints the module's description and its pin table"};
