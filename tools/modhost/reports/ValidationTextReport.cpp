/*
 * Writes validate's text report while the validation runs: a heading when a plug-in starts, a line
 * for each check as it ends, the tally when the plug-in ends, and a summary once all plug-ins are
 * done if several were asked for. Status names are padded to one column so the names after them
 * line up.
 */
#include "reports/ValidationTextReport.h"

#include "text/PrintableText.h"
#include "validation/CheckTally.h"

namespace {

// A status in a column of nine.
std::string statusColumn(const std::string& status) {
    // For example, "FAILED" gets three spaces; the details below are indented eleven spaces, past
    // this column.
    return status + std::string(9 - status.size(), ' ');
}

}  // namespace

void ValidationTextReport::pluginStarted(const std::string& path) {
    out_ << "validating " << printable(path) << std::endl;
}

void ValidationTextReport::checkEnded(const CheckRun& run) {
    if (settings_.onlyFailed && !isNotable(run.result.status)) return;
    out_ << statusColumn(statusName(run.result.status)) << run.name() << '\n';
    for (const std::string& detail : run.result.details) {
        out_ << "           " << printable(detail) << '\n';
    }
    // Flushing after each check keeps the output current while later checks run.
    out_.flush();
}

void ValidationTextReport::pluginEnded(const PluginRun& run) {
    const CheckTally tally(run, settings_.strict);
    out_ << "result: " << statusName(tally.overall()) << " (";
    const char* separator = "";
    for (const CheckStatus status : kCheckStatuses) {
        out_ << separator << tally.count(status) << ' ' << countName(status);
        separator = ", ";
    }
    out_ << ")\n";
}

void ValidationTextReport::pluginNotLoaded(const PluginRun& run) {
    out_ << "ERROR    " << printable(run.path) << '\n';
}

void ValidationTextReport::validationEnded(const std::vector<PluginRun>& runs) {
    // With a single plug-in the result line has already ended the report.
    if (!settings_.several) return;
    out_ << "\nplug-ins:\n";
    for (const PluginRun& run : runs) {
        const std::string status =
            run.loadError ? "ERROR" : statusName(CheckTally(run, settings_.strict).overall());
        // A load error names the file itself.
        out_ << statusColumn(status) << printable(run.loadError ? *run.loadError : run.path)
             << '\n';
    }
    out_ << "overall: " << overallResult(runs, settings_.strict) << '\n';
}
