#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "validation/ValidationReport.h"
#include "validation/ValidationRun.h"

// What shapes validate's JSON report, from its command line.
struct JsonReportSettings {
    bool strict = false;      // a warning fails the run
    bool onlyFailed = false;  // leave out the checks that passed or were skipped
    bool several = false;     // more than one plug-in (or a folder) was asked for
    std::uint64_t seed = 0;   // the stress check's first seed
};

// Writes the runs as validate's JSON report, one document and a line feed.
// For one plug-in: an object with its path, result, strict, the count of each
// status, its checks (name, description, status, details, milliseconds) and
// the seed as text. For several: an object with the overall result and each
// plug-in's object under "plugins"; one that could not be loaded gives only
// its path, "ERROR" and the error.
void writeValidationJsonReport(std::ostream& out, const std::vector<PluginRun>& runs,
                               const JsonReportSettings& settings);

// The JSON report as a validation's report: the document, at its end.
class ValidationJsonReport final : public ValidationReport {
public:
    ValidationJsonReport(std::ostream& out, JsonReportSettings settings)
        : out_(out), settings_(settings) {}

    void validationEnded(const std::vector<PluginRun>& runs) override {
        writeValidationJsonReport(out_, runs, settings_);
    }

private:
    std::ostream& out_;
    JsonReportSettings settings_;
};
