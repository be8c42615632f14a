/*
 * Runs a check either in this process, where an exception from the plug-in becomes FAILED, or in a
 * child process whose text report the parent reads back. The parent writes the check's name and
 * settings as fields and starts a child of kind "check". The child runs runCheckJob, which
 * rebuilds both, runs runCheckCatching and writes the serialised result to its report pipe. While
 * the check runs, reportProgress writes "progress " lines to that same pipe through progressFd,
 * which is set only in the child. The parent reads until a deadline, then fromChildEnd turns a
 * crash, a non-zero exit or an unreadable report into CRASHED, adding the latest progress line.
 */
#include "validation/IsolatedCheck.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "text/FieldText.h"
#include "validation/ChildProcess.h"

namespace {

using Clock = ChildProcess::Clock;

// The child's end of the report pipe, while a check runs in a child; -1 elsewhere.
int progressFd = -1;

// A progress line precedes the status line; no status word starts so.
constexpr std::string_view kProgressPrefix = "progress ";

// The child's report: the status word on the first line, then one detail a line.
std::string serialise(const CheckResult& result) {
    std::string text = std::string(statusName(result.status)) + "\n";
    // Each detail is copied so that its line breaks can become spaces, because deserialise takes
    // one detail a line: {Failed, {"a\nb"}} becomes "FAILED\na b\n".
    for (std::string detail : result.details) {
        for (char& c : detail) {
            if (c == '\n') c = ' ';
        }
        text += detail + "\n";
    }
    return text;
}

std::optional<CheckResult> deserialise(const std::string& text) {
    std::istringstream lines(text);
    std::string status;
    // Progress lines all come before the status, since the child writes its result only after the
    // check has returned. Skipping stops at the first other line, so a later detail that starts
    // with "progress " stays a detail. Text with no status line gives none.
    do {
        if (!std::getline(lines, status)) return std::nullopt;
    } while (status.starts_with(kProgressPrefix));
    const auto parsed = statusNamed(status);
    // A crash is the parent's finding, never the child's report.
    if (!parsed || *parsed == CheckStatus::Crashed) return std::nullopt;
    CheckResult result;
    result.status = *parsed;
    for (std::string line; std::getline(lines, line);) result.details.push_back(line);
    return result;
}

// The child's side: runs the check named in the input with its settings,
// and reports its result.
void runCheckJob(const Plugin& plugin, const std::string& input, int reportFd) {
    FieldReader fields(input);
    const std::string name = fields.text();
    const CheckSettings settings = readSettings(fields);
    const ValidationCheck* check = checkNamed(name);
    if (check == nullptr) throw std::runtime_error("no check '" + name + "'");
    // This is set only here, so reportProgress writes only in a child. From now on, progress lines
    // share the pipe with the result, which is written last.
    progressFd = reportFd;
    writeAll(reportFd, serialise(runCheckCatching(*check, plugin, settings)));
}

// Pairs the kind "check", which runCheckIsolated passes to ChildProcess::start, with runCheckJob.
const ChildJobRegistration kCheckJob{"check", runCheckJob};

std::string secondsText(std::chrono::milliseconds duration) {
    char text[32];
    // Milliseconds become seconds with one decimal: 5000 gives "5.0 s", and 1500 gives "1.5 s".
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(duration.count()) / 1000.0);
    return text;
}

// "; while ..." from the child's latest progress line, or nothing.
std::string lastProgress(const std::string& report) {
    std::string last;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        // The latest progress line wins: "progress a" then "progress b" gives "; while b". A final
        // progress line with empty text gives nothing.
        if (line.starts_with(kProgressPrefix)) last = line.substr(kProgressPrefix.size());
    }
    return last.empty() ? "" : "; while " + last;
}

CheckResult fromChildEnd(const ChildEnd& end, const std::string& report) {
    // Order matters: a crash or a non-zero exit is reported as such even when a status line got
    // through. A clean exit with no readable report is still CRASHED.
    if (end.crashed) {
        return {CheckStatus::Crashed, {"the plug-in crashed: " + end.crash + lastProgress(report)}};
    }
    if (end.exitCode != 0) {
        return {CheckStatus::Crashed,
                {"the check's process exited with code " + std::to_string(end.exitCode) +
                 " before it finished" + lastProgress(report)}};
    }
    if (auto result = deserialise(report)) return *result;
    return {CheckStatus::Crashed,
            {"the check's process ended without a result" + lastProgress(report)}};
}

}  // namespace

void reportProgress(const std::string& doing) {
    // In the parent, or in-process, progressFd stays -1, so nothing is written. Line breaks are
    // flattened so that the progress keeps to one line of the report.
    if (progressFd < 0) return;
    std::string line = std::string(kProgressPrefix) + doing;
    for (char& c : line) {
        if (c == '\n') c = ' ';
    }
    writeAll(progressFd, line + "\n");
}

CheckResult runCheckCatching(const ValidationCheck& check, const Plugin& plugin,
                             const CheckSettings& settings) {
    // Only exceptions are turned into FAILED here. A crash or a hang still takes this process down
    // with it.
    try {
        return runCheckHere(check, plugin, settings);
    } catch (const std::exception& error) {
        return {CheckStatus::Failed,
                {std::string("an exception left the plug-in: ") + error.what()}};
    } catch (...) {
        return {CheckStatus::Failed, {"an exception left the plug-in"}};
    }
}

IsolatedResult runCheckIsolated(const ValidationCheck& check, const Plugin& plugin,
                                const CheckSettings& settings, std::chrono::milliseconds timeout) {
    // The time counts from before the child starts, so elapsed includes its start-up; the deadline
    // below is measured from here too.
    const auto start = Clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    };
    FieldWriter input;
    input.add(std::string_view(check.name));
    writeSettings(input, settings);
    std::string why;
    const auto child = ChildProcess::start(plugin, {"check", input.text()}, why);
    if (child == nullptr) return {{CheckStatus::Crashed, {why}}, elapsed()};
    std::string report;
    const auto deadline = start + timeout;
    ChildEnd end;
    // Reading and waiting share one deadline, so the whole run stays within `timeout`. The wait
    // happens only once reading has ended in time.
    const bool finished = child->read(report, deadline) && child->wait(end, deadline);
    if (!finished) {
        // A child that overruns is killed and reported as FAILED, not CRASHED, with what it was
        // last doing.
        child->kill();
        return {{CheckStatus::Failed,
                 {"did not finish within " + secondsText(timeout) +
                  ": the plug-in hangs or is far too slow" + lastProgress(report)}},
                elapsed()};
    }
    return {fromChildEnd(end, report), elapsed()};
}
