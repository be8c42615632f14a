#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "validation/ValidationReport.h"
#include "validation/ValidationRun.h"

// Writes the runs as a JUnit XML report, the form CI systems display: one
// <testsuite> a plug-in inside <testsuites>, one <testcase> a check run.
// FAILED gives a <failure>, CRASHED an <error>, SKIPPED <skipped>; a
// WARNING passes, its details in the test case's <system-out>, unless
// `strict`, where it is a <failure> of type WARNING. A plug-in that could
// not be loaded is a suite with one test case "load" and its <error>.
// Every element and attribute the common JUnit schemas require is there,
// <properties>, <system-out> and <system-err> of each suite included.
void writeJUnitReport(std::ostream& out, const std::vector<PluginRun>& runs, bool strict);

// The JUnit report as a validation's report: the document, at its end.
class JUnitReport final : public ValidationReport {
public:
    JUnitReport(std::ostream& out, bool strict) : out_(out), strict_(strict) {}

    void validationEnded(const std::vector<PluginRun>& runs) override {
        writeJUnitReport(out_, runs, strict_);
        out_.flush();
    }

private:
    std::ostream& out_;
    bool strict_;
};

// The text with the five XML special characters as entities, and the
// control characters XML 1.0 cannot hold, and bytes that are not UTF-8,
// written as \xNN.
std::string xmlEscaped(std::string_view text);
