/*
 * Builds the two reports of a module run, a text table and a JSON document, behind the RunReport
 * interface, whose calls come in order: begin once with the module's name, step once for each step
 * or expectation, and end once with the result. Both reports read each pin's current value from
 * the shared PinValues at the moment a step is reported, so a row shows the values as they stand
 * after that step. The text report keeps one width for each pin and flushes every line. The JSON
 * report streams one document through a JsonWriter: begin opens the top object and the steps
 * array, and only end closes them, so end must be called for the document to be complete.
 */
#include "reports/RunReports.h"

#include <algorithm>

#include "session/PinValueText.h"
#include "text/JsonWriter.h"
#include "text/PrintableText.h"

namespace {

// The label column is at least this wide, whatever labelWidth the caller passes.
constexpr std::size_t kMinLabelWidth = 12;
// At most this many notices are named in a row's remark; later ones are left out of the list.
constexpr std::size_t kNoticesShown = 8;

// Returns an empty remark when the step delivered no notices, otherwise the pins notified, in
// delivery order. A step that did not settle also gets the total count and always ends with an
// ellipsis; for example, 3 notices on A, B, A give "did not settle: 3 notices (A, B, A, ...)".
std::string noticeRemark(const std::vector<PinInfo>& pins, const StepOutcome& outcome) {
    if (outcome.notices.empty()) return {};
    std::string names;
    for (std::size_t i = 0; i < outcome.notices.size() && i < kNoticesShown; ++i) {
        // Only the first name has no separator; pinNameAt looks the pin up by the notice's index
        // in the pin list.
        names += (i == 0 ? "" : ", ") + printable(pinNameAt(pins, outcome.notices[i].pin));
    }
    if (!outcome.settled) {
        return "did not settle: " + std::to_string(outcome.notices.size()) + " notices (" + names +
               ", ...)";
    }
    return "notices: " + names;
}

// widths_ is indexed like values.pins() and only ever grows, so a column never narrows between
// rows.
class TextReport : public RunReport {
public:
    TextReport(std::ostream& out, const PinValues& values, std::size_t labelWidth,
               const std::vector<PinSetting>& settings)
        : out_(out), values_(values), labelWidth_(std::max(labelWidth, kMinLabelWidth)) {
        for (const PinInfo& pin : values.pins()) {
            // Starts from the pin's name, at least one character wide so an unnamed pin still has
            // a column, then widens to the pin's widest list label.
            std::size_t width = std::max<std::size_t>(printable(pin.displayName()).size(), 1);
            for (const ListItem& item : pin.labels().items) {
                width = std::max(width, printable(item.label).size());
            }
            widths_.push_back(width);
        }
        // The values the steps will set are known: their columns are wide enough from the start.
        for (const PinSetting& setting : settings) {
            // setting.pin is used as an index; at() throws std::out_of_range for a pin beyond the
            // module's pins instead of writing past the vector.
            const auto pin = static_cast<std::size_t>(setting.pin);
            widths_.at(pin) =
                std::max(widths_.at(pin),
                         printable(formatPinValue(values.pins()[pin], setting.word)).size());
        }
    }

    // The header is the module's name, then one line of pin names, each padded to its column and
    // shifted past the label column so it sits above its values.
    void begin(const std::string& moduleName) override {
        print(printable(moduleName));
        std::string line(labelWidth_, ' ');
        for (std::size_t i = 0; i < widths_.size(); ++i) {
            line += "  " + pad(printable(values_.pins()[i].displayName()), widths_[i]);
        }
        print(line);
    }

    void step(const StepRecord& record) override {
        // An expectation is a single line with its label and then "holds" or "does not hold:" with
        // what was found; it shows no pin values, remark or trace.
        if (record.isExpectation) {
            print(pad(record.label, labelWidth_) + "  " +
                  (record.unmet ? "does not hold: " + printable(*record.unmet) : "holds"));
            return;
        }
        std::string line = pad(printable(record.label), labelWidth_);
        const auto& pins = values_.pins();
        for (std::size_t i = 0; i < pins.size(); ++i) {
            // The value is read from PinValues now, not taken from the record, so the row shows
            // every pin's state after the step.
            const std::string value = printable(formatPinValue(pins[i], values_.word(pins[i])));
            // A value the module wrote may be wider still: the column widens from this row on.
            widths_[i] = std::max(widths_[i], value.size());
            line += "  " + pad(value, widths_[i]);
        }
        const std::string remark = noticeRemark(pins, record.outcome);
        print(remark.empty() ? line : line + "    " + remark);
        // The traced lines follow the row, each indented four spaces.
        for (const std::string& traced : record.trace) print("    " + printable(traced));
    }

    void end(bool) override {}

private:
    // Pads with spaces up to width; text that is already as wide or wider is returned whole, never
    // cut, so a long label pushes the rest of its row to the right.
    static std::string pad(const std::string& text, std::size_t width) {
        return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
    }
    // Flushed line by line: if the plug-in crashes, the lines before stay visible.
    void print(std::string line) const {
        // Drops the trailing spaces left by padding the last column; on an all-space line
        // find_last_not_of returns npos, and npos + 1 wraps to 0, so the line becomes empty.
        line.erase(line.find_last_not_of(' ') + 1);
        out_ << line << std::endl;
    }

    std::ostream& out_;
    const PinValues& values_;
    std::size_t labelWidth_;
    std::vector<std::size_t> widths_;
};

// The document holds plugin, module and pins, then the steps array that step fills, and last the
// result, which is only known at end.
class JsonReport : public RunReport {
public:
    JsonReport(std::ostream& out, const PinValues& values, std::string pluginPath)
        : out_(out), json_(out), values_(values), pluginPath_(std::move(pluginPath)) {}

    void begin(const std::string& moduleName) override {
        json_.beginObject();
        json_.stringMember("plugin", pluginPath_);
        json_.stringMember("module", moduleName);
        json_.key("pins");
        json_.beginArray();
        for (const PinInfo& pin : values_.pins()) json_.string(pin.displayName());
        json_.endArray();
        json_.key("steps");
        json_.beginArray();
    }

    void step(const StepRecord& record) override {
        json_.beginObject();
        json_.stringMember("step", record.label);
        json_.stringMember("origin", record.origin);
        // An expectation reports whether it holds and, when it is unmet, what was found; a step
        // reports whether its notices settled. Both then carry every pin's value, but only a step
        // lists notices and writes.
        if (record.isExpectation) {
            json_.key("holds");
            json_.boolean(!record.unmet);
            if (record.unmet) json_.stringMember("found", *record.unmet);
        } else {
            json_.key("settled");
            json_.boolean(record.outcome.settled);
        }
        writeValues();
        if (!record.isExpectation) {
            writeNotices(record.outcome);
            writeWrites(record.outcome);
        }
        writeLines("trace", record.trace);
        writeLines("faults", record.faults);
        json_.endObject();
    }

    // Closes the steps array, adds the result and closes the top object; finish and the flush then
    // complete the document on the stream.
    void end(bool passed) override {
        json_.endArray();
        json_.stringMember("result", passed ? "PASSED" : "FAILED");
        json_.endObject();
        json_.finish();
        out_.flush();
    }

private:
    void writeValues() {
        json_.key("values");
        json_.beginArray();
        for (const PinInfo& pin : values_.pins()) {
            json_.beginObject();
            writePinValue(pin, values_.word(pin));
            json_.endObject();
        }
        json_.endArray();
    }

    // A pin and a value of it: its index and name, the value as a user reads it, and its word.
    void writePinValue(const PinInfo& pin, std::int32_t word) {
        json_.numberMember("index", pin.index);
        json_.stringMember("pin", pin.displayName());
        json_.stringMember("value", formatPinValue(pin, word));
        json_.numberMember("word", word);
    }

    void writeNotices(const StepOutcome& outcome) {
        json_.key("notices");
        json_.beginArray();
        for (const DeliveredNotice& notice : outcome.notices) {
            json_.beginObject();
            json_.numberMember("index", notice.pin);
            json_.stringMember("pin", pinNameAt(values_.pins(), notice.pin));
            json_.numberMember("generation", notice.generation);
            json_.endObject();
        }
        json_.endArray();
    }

    void writeWrites(const StepOutcome& outcome) {
        json_.key("writes");
        json_.beginArray();
        for (const ModuleWrite& write : outcome.writes) {
            json_.beginObject();
            // The write's pin is looked up with at(), so an index outside the pin list throws
            // std::out_of_range; notices above pass their index to pinNameAt instead.
            writePinValue(values_.pins().at(static_cast<std::size_t>(write.pin)), write.word);
            json_.key("changed");
            json_.boolean(write.changed);
            json_.endObject();
        }
        json_.endArray();
    }

    void writeLines(const char* name, const std::vector<std::string>& lines) {
        json_.key(name);
        json_.beginArray();
        for (const std::string& line : lines) json_.string(line);
        json_.endArray();
    }

    std::ostream& out_;
    JsonWriter json_;
    const PinValues& values_;
    std::string pluginPath_;
};

}  // namespace

// The factories return the report classes, which stay hidden in the anonymous namespace, as
// RunReport pointers owned by the caller.
std::unique_ptr<RunReport> makeTextReport(std::ostream& out, const PinValues& values,
                                          std::size_t labelWidth,
                                          const std::vector<PinSetting>& settings) {
    return std::make_unique<TextReport>(out, values, labelWidth, settings);
}

std::unique_ptr<RunReport> makeJsonReport(std::ostream& out, const PinValues& values,
                                          const std::string& pluginPath) {
    return std::make_unique<JsonReport>(out, values, pluginPath);
}
