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

// The GUI instances a run's steps may address: "@2 In=1" is a step of the second.
inline constexpr int kMaxRunInstances = 8;

// One step as the user wrote it, with where it came from for messages.
struct RunStep {
    StepAction action = StepAction::Set;
    std::string text;    // PIN=VALUE, without the word "expect", the instance and any comment
    std::string origin;  // "--set", "--expect", or "FILE:LINE"
    int instance = 1;    // the GUI instance it addresses, 1 to kMaxRunInstances
};

// "set Mode=ON" or "expect Out=1": a step as the run's report names it,
// with `assignment` the step's PIN=VALUE as the pin table reads it; a step of
// another instance than the first begins with it: "@2 set Mode=ON".
std::string stepLabel(StepAction action, const std::string& assignment, int instance = 1);

// The step's text with its instance prefix ("@2 ") taken off into
// `instance`, which is 1 without one. A prefix is @, a number and white
// space; any other text, "@2=1" too, is a step of instance 1 (a pin may be
// named "@2"). Throws BadInput, naming `origin`, for a number past
// kMaxRunInstances, or 0.
std::string_view takeInstance(std::string_view text, const std::string& origin, int& instance);

// The line without its comment, trimmed. A # begins a comment at the start
// of the line or after white space, so a value such as "C#" keeps its #.
std::string_view withoutComment(std::string_view line);

// A script line as a step: "PIN=VALUE", or "expect PIN=VALUE", either after
// an instance prefix ("@2 "); nullopt for a line that is blank once its
// comment is gone.
std::optional<RunStep> readStepLine(std::string_view line, const std::string& origin);

// Every step of a script, one a line; `name` goes into each step's origin.
void readScript(std::istream& in, const std::string& name, std::vector<RunStep>& steps);
