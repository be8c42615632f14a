/*
 * Turns `modhost run` script lines into RunStep values, and steps back into the labels a report
 * shows. readScript gives each line a "FILE:LINE" origin and passes it to readStepLine.
 * readStepLine strips the comment with withoutComment, takes off any "@N " prefix with
 * takeInstance, and then tells an expect step from a set step by its leading word. stepLabel
 * rebuilds the written form, adding the prefix only for instances other than 1.
 */
#include "session/RunStep.h"

#include <cctype>
#include <charconv>

#include "session/PinValueText.h"
#include "text/BadInput.h"

namespace {

// This word marks an expectation only when white space follows it, so "expected=1" and a bare
// "expect" both read as set steps.
constexpr std::string_view kExpectWord = "expect";

// The cast keeps bytes above 0x7F from reaching isspace as negative values, which isspace does not
// accept.
bool isWhiteSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

std::string stepLabel(StepAction action, const std::string& assignment, int instance) {
    // Instance 1 gets no prefix, so instance 3 gives "@3 expect Out=1" and instance 1 gives
    // "expect Out=1".
    const std::string prefix = instance == 1 ? "" : "@" + std::to_string(instance) + " ";
    return prefix + (action == StepAction::Expect ? "expect " : "set ") + assignment;
}

std::string_view takeInstance(std::string_view text, const std::string& origin, int& instance) {
    instance = 1;
    // "@2 " only: a pin may be named "@2" or "@top", and "@2=1" or "@top=1" sets it.
    std::size_t digits = 1;
    // `digits` counts the '@' and the digits after it, so "@12 In=1" stops at 3, where the space
    // is.
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])) != 0) {
        ++digits;
    }
    // The size checks come before text[digits] is read. "@top=1" stops at digits 1, "@2" stops at
    // the end of the text, and "@2=1" stops at '='; each comes back whole as a step of instance 1.
    if (!text.starts_with('@') || digits == 1 || digits == text.size() ||
        !isWhiteSpace(text[digits])) {
        return text;
    }
    // A number too large for int fails with result_out_of_range and is reported the same way as 0
    // or 9.
    const auto [past, error] = std::from_chars(text.data() + 1, text.data() + digits, instance);
    if (error != std::errc{} || instance < 1 || instance > kMaxRunInstances) {
        throw BadInput(origin + ": " + std::string(text.substr(0, digits)) +
                       " names no instance: a step's instance is @1 to @" +
                       std::to_string(kMaxRunInstances));
    }
    return trimWhiteSpace(text.substr(digits));
}

std::string_view withoutComment(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        // "In=1 # note" becomes "In=1", while "Key=C#" keeps its '#' because a letter comes before
        // it.
        if (line[i] == '#' && (i == 0 || isWhiteSpace(line[i - 1]))) {
            line = line.substr(0, i);
            break;
        }
    }
    return trimWhiteSpace(line);
}

std::optional<RunStep> readStepLine(std::string_view line, const std::string& origin) {
    const std::string_view written = withoutComment(line);
    if (written.empty()) return std::nullopt;
    int instance = 1;
    const std::string_view step = takeInstance(written, origin, instance);
    const bool expects = step.size() > kExpectWord.size() && step.starts_with(kExpectWord) &&
                         isWhiteSpace(step[kExpectWord.size()]);
    // A set step keeps its text unchecked; the pin table reads it later.
    if (!expects) return RunStep{StepAction::Set, std::string(step), origin, instance};
    return RunStep{StepAction::Expect, std::string(trimWhiteSpace(step.substr(kExpectWord.size()))),
                   origin, instance};
}

void readScript(std::istream& in, const std::string& name, std::vector<RunStep>& steps) {
    std::string line;
    // Every line is counted, blank ones too, so origins match the file's lines. Steps are appended
    // to the caller's vector, so a BadInput partway through leaves the earlier steps in place.
    for (int number = 1; std::getline(in, line); ++number) {
        if (auto step = readStepLine(line, name + ":" + std::to_string(number))) {
            steps.push_back(std::move(*step));
        }
    }
}
