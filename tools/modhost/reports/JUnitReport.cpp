/*
 * Writes validation results as a JUnit XML report: one testsuite per plug-in run, one testcase per
 * check, and an enclosing testsuites element that carries the totals. countsOf derives each run's
 * tests, failures, errors, skipped and time attributes. The Writer sums these for the top element
 * before it writes each suite. The timestamp and host name are taken once and shared by every
 * suite. In strict mode a warning is counted and written as a failure, and text taken from a run
 * goes through xmlEscaped before it reaches the file.
 */
#include "reports/JUnitReport.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "text/Utf8Text.h"

namespace {

std::string hexEscape(unsigned char byte) {
    char text[8];
    // Writes a backslash, x and two uppercase hex digits: byte 0x1B becomes the four characters
    // \x1B, which with the terminator fit in 8 bytes.
    std::snprintf(text, sizeof text, "\\x%02X", byte);
    return text;
}

// The five predefined XML entities, so one escaping serves both double-quoted attribute values and
// element content.
const char* entity(char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        case '\'':
            return "&apos;";
        default:
            return nullptr;
    }
}

std::string seconds(std::chrono::milliseconds elapsed) {
    char text[32];
    // Milliseconds to seconds with three decimals: 1234 ms gives "1.234".
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(elapsed.count()) / 1000.0);
    return text;
}

// The local time now, as the schemas want it: 2026-12-12T17:05:00.
std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    // The reentrant variants fill the caller's tm instead of a shared static one.
    localtime_r(&now, &local);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

std::string hostname() {
#ifdef _WIN32
    const char* name = std::getenv("COMPUTERNAME");
    return name != nullptr && *name != '\0' ? name : "localhost";
#else
    char name[256] = {};
    // Passing one byte less than the buffer into a zero-filled buffer leaves a terminator even
    // when the name is cut short without one.
    if (gethostname(name, sizeof name - 1) != 0) return "localhost";
    return name;
#endif
}

// "modhost.validate.Tarvolane_so": CI systems read the dots as packages.
std::string className(const std::string& path) {
    // With no separator find_last_of answers npos, and npos + 1 wraps to 0, so the whole path is
    // kept: "plugins/Tarvolane.so" becomes "Tarvolane.so" and then "Tarvolane_so".
    std::string file = path.substr(path.find_last_of("/\\") + 1);
    for (char& c : file) {
        if (c == '.') c = '_';
    }
    return "modhost.validate." + file;
}

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    // A newline goes before every line but the first; an empty list gives an empty string.
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

// The counts of one suite's attributes, or of all runs added together.
struct SuiteCounts {
    int tests = 0;
    int failures = 0;
    int errors = 0;
    int skipped = 0;
    std::chrono::milliseconds time{0};
};

bool failsUnder(CheckStatus status, bool strict) {
    // Strict mode turns a warning into a failure; a crash is not a failure here and is counted as
    // an error instead.
    return status == CheckStatus::Failed || (strict && status == CheckStatus::Warning);
}

SuiteCounts countsOf(const PluginRun& run, bool strict) {
    SuiteCounts counts;
    // A run that failed to load counts as one test in error, and any checks it holds are not
    // counted.
    if (run.loadError) {
        counts.tests = 1;
        counts.errors = 1;
        return counts;
    }
    for (const CheckRun& check : run.checks) {
        ++counts.tests;
        const CheckStatus status = check.result.status;
        if (failsUnder(status, strict)) ++counts.failures;
        if (status == CheckStatus::Crashed) ++counts.errors;
        if (status == CheckStatus::Skipped) ++counts.skipped;
        // The time is the sum of the checks' elapsed times, so a load error reports zero.
        counts.time += check.elapsed;
    }
    return counts;
}

class Writer {
public:
    Writer(std::ostream& out, bool strict) : out_(out), strict_(strict) {}

    void suites(const std::vector<PluginRun>& runs) {
        SuiteCounts total;
        for (const PluginRun& run : runs) {
            const SuiteCounts counts = countsOf(run, strict_);
            total.tests += counts.tests;
            total.failures += counts.failures;
            total.errors += counts.errors;
            total.skipped += counts.skipped;
            total.time += counts.time;
        }
        out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        out_ << "<testsuites name=\"modhost validate\"" << countAttributes(total) << ">\n";
        // Taken once, so every suite carries the same timestamp and host name.
        const std::string now = timestamp();
        const std::string host = hostname();
        // A suite's id is its run's index, counted from 0.
        for (std::size_t id = 0; id < runs.size(); ++id) suite(runs[id], id, now, host);
        out_ << "</testsuites>\n";
    }

private:
    static std::string countAttributes(const SuiteCounts& counts) {
        return " tests=\"" + std::to_string(counts.tests) + "\" failures=\"" +
               std::to_string(counts.failures) + "\" errors=\"" + std::to_string(counts.errors) +
               "\" skipped=\"" + std::to_string(counts.skipped) + "\" time=\"" +
               seconds(counts.time) + "\"";
    }

    void suite(const PluginRun& run, std::size_t id, const std::string& now,
               const std::string& host) {
        out_ << "  <testsuite name=\"" << xmlEscaped(run.path) << "\" id=\"" << id
             << "\" package=\"modhost.validate\" timestamp=\"" << now << "\" hostname=\""
             << xmlEscaped(host) << "\"" << countAttributes(countsOf(run, strict_)) << ">\n";
        out_ << "    <properties>\n";
        property("plugin", run.path);
        property("strict", strict_ ? "true" : "false");
        out_ << "    </properties>\n";
        // The load error is written as a testcase named "load" with an error element, which
        // matches the single errored test that countsOf gives.
        if (run.loadError) {
            out_ << "    <testcase name=\"load\" classname=\"" << xmlEscaped(className(run.path))
                 << "\" time=\"0.000\">\n";
            outcome("error", "BadInput", *run.loadError, *run.loadError);
            out_ << "    </testcase>\n";
        }
        for (const CheckRun& check : run.checks) testcase(run, check);
        out_ << "    <system-out/>\n    <system-err/>\n  </testsuite>\n";
    }

    void property(const char* name, const std::string& value) {
        out_ << "      <property name=\"" << name << "\" value=\"" << xmlEscaped(value) << "\"/>\n";
    }

    void testcase(const PluginRun& run, const CheckRun& check) {
        out_ << "    <testcase name=\"" << xmlEscaped(check.name()) << "\" classname=\""
             << xmlEscaped(className(run.path)) << "\" time=\"" << seconds(check.elapsed) << "\"";
        const CheckStatus status = check.result.status;
        // A passed check is a self-closing testcase with no child element.
        if (status == CheckStatus::Passed) {
            out_ << "/>\n";
            return;
        }
        out_ << ">\n";
        const auto& details = check.result.details;
        // The message attribute is the first detail line, or the status name when there are no
        // details; the element's text holds all the lines.
        const std::string message = details.empty() ? statusName(status) : details.front();
        if (status == CheckStatus::Skipped) {
            out_ << "      <skipped message=\"" << xmlEscaped(message) << "\"/>\n";
        } else if (status == CheckStatus::Crashed) {
            outcome("error", "CRASHED", message, joinedLines(details));
        } else if (failsUnder(status, strict_)) {
            outcome("failure", statusName(status), message, joinedLines(details));
        } else {
            out_ << "      <system-out>" << xmlEscaped("WARNING\n" + joinedLines(details))
                 << "</system-out>\n";
        }
        out_ << "    </testcase>\n";
    }

    void outcome(const char* element, const std::string& type, const std::string& message,
                 const std::string& text) {
        out_ << "      <" << element << " message=\"" << xmlEscaped(message) << "\" type=\""
             << xmlEscaped(type) << "\">" << xmlEscaped(text) << "</" << element << ">\n";
    }

    std::ostream& out_;
    bool strict_;
};

}  // namespace

std::string xmlEscaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // A byte of 0x80 or above is copied together with its sequence when it starts a valid
        // UTF-8 sequence; otherwise it alone becomes \xNN, so a lone 0xFF is written as \xFF.
        if (byte >= 0x80) {
            const std::size_t length = utf8SequenceLength(text, i);
            if (length == 0) {
                out += hexEscape(byte);
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        if (const char* replacement = entity(text[i])) {
            out += replacement;
        } else if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F) {
            out += hexEscape(byte);
        } else {
            out += text[i];
        }
        ++i;
    }
    return out;
}

void writeJUnitReport(std::ostream& out, const std::vector<PluginRun>& runs, bool strict) {
    Writer(out, strict).suites(runs);
}
