/*
 * Reads `modhost run` script lines into RunStep values: each line loses its comment and is
 * trimmed, and a leading word expect followed by white space makes an Expect step.
 */
#include "RunStep.h"

#include <cctype>

#include "PinValueText.h"

namespace {

constexpr std::string_view kExpectWord = "expect";

bool isWhiteSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

std::string stepLabel(StepAction action, const std::string& assignment) {
    return (action == StepAction::Expect ? "expect " : "set ") + assignment;
}

std::string_view withoutComment(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '#' && (i == 0 || isWhiteSpace(line[i - 1]))) {
            line = line.substr(0, i);
            break;
        }
    }
    return trimWhiteSpace(line);
}

std::optional<RunStep> readStepLine(std::string_view line, const std::string& origin) {
    const std::string_view step = withoutComment(line);
    if (step.empty()) return std::nullopt;
    // The word needs white space after it: "expectOut=1" and a bare "expect" are Set steps with
    // that whole text.
    const bool expects = step.size() > kExpectWord.size() && step.starts_with(kExpectWord) &&
                         isWhiteSpace(step[kExpectWord.size()]);
    if (!expects) return RunStep{StepAction::Set, std::string(step), origin};
    return RunStep{StepAction::Expect, std::string(trimWhiteSpace(step.substr(kExpectWord.size()))),
                   origin};
}

void readScript(std::istream& in, const std::string& name, std::vector<RunStep>& steps) {
    std::string line;
    // Blank and comment lines still count, so origins such as "demo.txt:3" match the file's line
    // numbers.
    for (int number = 1; std::getline(in, line); ++number) {
        if (auto step = readStepLine(line, name + ":" + std::to_string(number))) {
            steps.push_back(std::move(*step));
        }
    }
}
