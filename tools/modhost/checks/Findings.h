/*
 * Collects one check's failure lines. expect and addAll both go through fail, and result reports
 * Passed only while nothing was added; otherwise it reports Failed with the lines held.
 */
#pragma once

#include <string>
#include <vector>

#include "MessageList.h"
#include "ValidationCheck.h"

// The problems one check finds, each a line of its report.
class Findings {
public:
    void fail(const std::string& message) { problems_.add(message); }
    void expect(bool holds, const std::string& message) {
        if (!holds) fail(message);
    }
    void addAll(const std::vector<std::string>& messages) {
        for (const std::string& message : messages) fail(message);
    }
    CheckResult result() const {
        return {problems_.empty() ? CheckStatus::Passed : CheckStatus::Failed, problems_.lines()};
    }

private:
    // Handed to the MessageList when it is built.
    static constexpr std::size_t kMaxDetails = 20;

    MessageList problems_{kMaxDetails};
};
