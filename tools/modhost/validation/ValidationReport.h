#pragma once

#include <string>
#include <vector>

#include "validation/ValidationRun.h"

// What a validation tells as it goes, and at its end. The validator calls
// these in order; each report format (text, JSON, JUnit) is one of these,
// writing what it needs when it needs it. Every call does nothing unless a
// report overrides it.
class ValidationReport {
public:
    ValidationReport() = default;
    ValidationReport(const ValidationReport&) = delete;
    ValidationReport& operator=(const ValidationReport&) = delete;
    virtual ~ValidationReport() = default;

    // A plug-in was loaded, and its checks start.
    virtual void pluginStarted(const std::string& /*path*/) {}
    // One run of one check ended.
    virtual void checkEnded(const CheckRun& /*run*/) {}
    // Every check of the plug-in ran.
    virtual void pluginEnded(const PluginRun& /*run*/) {}
    // The file could not be loaded as a plug-in: `run.loadError` says why.
    virtual void pluginNotLoaded(const PluginRun& /*run*/) {}
    // Every plug-in was validated.
    virtual void validationEnded(const std::vector<PluginRun>& /*runs*/) {}
};

// Several reports fed by one validation, each call passed to all in order.
class ValidationReports final : public ValidationReport {
public:
    void add(ValidationReport& report) { reports_.push_back(&report); }

    void pluginStarted(const std::string& path) override {
        for (ValidationReport* report : reports_) report->pluginStarted(path);
    }
    void checkEnded(const CheckRun& run) override {
        for (ValidationReport* report : reports_) report->checkEnded(run);
    }
    void pluginEnded(const PluginRun& run) override {
        for (ValidationReport* report : reports_) report->pluginEnded(run);
    }
    void pluginNotLoaded(const PluginRun& run) override {
        for (ValidationReport* report : reports_) report->pluginNotLoaded(run);
    }
    void validationEnded(const std::vector<PluginRun>& runs) override {
        for (ValidationReport* report : reports_) report->validationEnded(runs);
    }

private:
    std::vector<ValidationReport*> reports_;
};
