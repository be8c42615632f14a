#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "validation/ValidationReport.h"

// validate's text report, written as the checks end: "validating PATH", a
// line a check run (with its details below it), and the plug-in's result
// with its counts; after several plug-ins, a line each and the overall
// result. A plug-in that could not be loaded gives "ERROR    PATH".
class ValidationTextReport final : public ValidationReport {
public:
    struct Settings {
        bool strict = false;      // a warning fails the run
        bool onlyFailed = false;  // leave out the checks that passed or were skipped
        bool several = false;     // more than one plug-in (or a folder) was asked for
    };

    ValidationTextReport(std::ostream& out, Settings settings) : out_(out), settings_(settings) {}

    void pluginStarted(const std::string& path) override;
    void checkEnded(const CheckRun& run) override;
    void pluginEnded(const PluginRun& run) override;
    void pluginNotLoaded(const PluginRun& run) override;
    void validationEnded(const std::vector<PluginRun>& runs) override;

private:
    std::ostream& out_;
    Settings settings_;
};
