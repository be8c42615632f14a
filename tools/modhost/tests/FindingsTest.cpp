// A check's status from what it found: any failure wins over warnings, and
// warnings beside failures still show, marked as such.
#include <gtest/gtest.h>

#include "validation/checks/Findings.h"

namespace {

// Warnings are always added before failures, yet the expected details list failures first and
// prefix warnings with "warning: " only when failures are present.
TEST(FindingsTest, StatusFollowsTheWorstFinding) {
    struct Case {
        std::vector<std::string> failures;
        std::vector<std::string> warnings;
        CheckStatus status;
        std::vector<std::string> details;
    };
    for (const Case& c : {
             Case{{}, {}, CheckStatus::Passed, {}},
             Case{{}, {"odd"}, CheckStatus::Warning, {"odd"}},
             Case{{"broken"}, {}, CheckStatus::Failed, {"broken"}},
             Case{{"broken"}, {"odd"}, CheckStatus::Failed, {"broken", "warning: odd"}},
         }) {
        Findings findings;
        for (const std::string& warning : c.warnings) findings.warn(warning);
        for (const std::string& failure : c.failures) findings.fail(failure);
        const CheckResult result = findings.result();
        EXPECT_EQ(result.status, c.status) << statusName(c.status);
        EXPECT_EQ(result.details, c.details) << statusName(c.status);
    }
}

TEST(FindingsTest, StatusNamesReadBack) {
    // Every status's name must lead back to that status.
    for (const CheckStatus status : kCheckStatuses) {
        EXPECT_EQ(statusNamed(statusName(status)), status) << statusName(status);
    }
    // Lowercase "passed" and the empty string name no status, so a lookup needs the name exactly
    // as statusName gives it.
    EXPECT_EQ(statusNamed("passed"), std::nullopt);
    EXPECT_EQ(statusNamed(""), std::nullopt);
}

}  // namespace
