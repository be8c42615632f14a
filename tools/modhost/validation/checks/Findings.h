#pragma once

#include <string>
#include <vector>

#include "text/MessageList.h"
#include "validation/ValidationCheck.h"

// What one check finds, each a line of its report: failures (the plug-in
// broke the interface) and warnings (it did something legal that looks like
// an authoring mistake). Any failure makes the check FAILED, warnings alone
// WARNING.
class Findings {
public:
    void fail(const std::string& message) { failures_.add(message); }
    void expect(bool holds, const std::string& message) {
        if (!holds) fail(message);
    }
    void addAll(const std::vector<std::string>& messages) {
        for (const std::string& message : messages) fail(message);
    }
    void warn(const std::string& message) { warnings_.add(message); }

    bool anyFailure() const { return !failures_.empty(); }
    CheckResult result() const;

private:
    static constexpr std::size_t kMaxDetails = 20;

    MessageList failures_{kMaxDetails};
    MessageList warnings_{kMaxDetails};
};
