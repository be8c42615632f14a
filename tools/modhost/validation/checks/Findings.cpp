#include "validation/checks/Findings.h"

CheckResult Findings::result() const {
    if (failures_.empty()) {
        return {warnings_.empty() ? CheckStatus::Passed : CheckStatus::Warning, warnings_.lines()};
    }
    // Beside failures, a warning says that it is one.
    std::vector<std::string> details = failures_.lines();
    for (const std::string& warning : warnings_.lines()) details.push_back("warning: " + warning);
    return {CheckStatus::Failed, details};
}
