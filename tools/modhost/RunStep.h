#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What one step of `modhost run` does.
enum class StepAction {
    Set,     // give a pin a value and send its pin-changed notice
    Expect,  // check the value a pin holds; the run ends when it holds another
};

// One step as the user wrote it, with where it came from for messages.
struct RunStep {
    StepAction action = StepAction::Set;
    std::string text;    // PIN=VALUE, without the word "expect" and any comment
    std::string origin;  // "--set", "--expect", or "FILE:LINE"
};

// "set Mode=ON" or "expect Out=1": a step as the run's report names it,
// with `assignment` the step's PIN=VALUE as the pin table reads it.
std::string stepLabel(StepAction action, const std::string& assignment);

// The line without its comment, trimmed. A # begins a comment at the start
// of the line or after white space, so a value such as "C#" keeps its #.
std::string_view withoutComment(std::string_view line);

// A script line as a step: "PIN=VALUE", or "expect PIN=VALUE"; nullopt for
// a line that is blank once its comment is gone.
std::optional<RunStep> readStepLine(std::string_view line, const std::string& origin);

// Every step of a script, one a line; `name` goes into each step's origin.
void readScript(std::istream& in, const std::string& name, std::vector<RunStep>& steps);
