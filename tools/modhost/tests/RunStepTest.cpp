// Script lines as `modhost run` reads them: steps, expectations, comments.
#include <sstream>

#include <gtest/gtest.h>

#include "RunStep.h"

namespace {

TEST(RunStepTest, LinesGiveStepsWithoutTheirComments) {
    struct Case {
        const char* line;
        std::optional<StepAction> action;  // none: the line holds no step
        const char* text;
    };
    for (const Case& c : {
             Case{"Level=HIGH", StepAction::Set, "Level=HIGH"},
             Case{"  Level = HIGH  # the lamp follows", StepAction::Set, "Level = HIGH"},
             Case{"Level=HIGH\t#after a tab", StepAction::Set, "Level=HIGH"},
             Case{"Key=C#", StepAction::Set, "Key=C#"},  // a # inside a value is the value's
             Case{"Key=C# # sharp", StepAction::Set, "Key=C#"},
             Case{"expect Lamp=1", StepAction::Expect, "Lamp=1"},
             Case{"expect\tLamp = 1   # holds?", StepAction::Expect, "Lamp = 1"},
             Case{"expect=1", StepAction::Set, "expect=1"},  // a pin named expect
             Case{"expectLamp=1", StepAction::Set, "expectLamp=1"},
             Case{"# a comment", std::nullopt, ""},
             Case{"   ", std::nullopt, ""},
             Case{"", std::nullopt, ""},
         }) {
        const auto step = readStepLine(c.line, "here");
        ASSERT_EQ(step.has_value(), c.action.has_value()) << c.line;
        if (!step) continue;
        EXPECT_EQ(step->action, *c.action) << c.line;
        EXPECT_EQ(step->text, c.text) << c.line;
    }
}

TEST(RunStepTest, AScriptNamesEachStepByItsLine) {
    std::istringstream script("# header\nLevel=HIGH\n\nexpect Lamp=1 # on\n");
    std::vector<RunStep> steps;
    readScript(script, "a.script", steps);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].origin, "a.script:2");
    EXPECT_EQ(steps[1].origin, "a.script:4");
    EXPECT_EQ(stepLabel(steps[1].action, steps[1].text), "expect Lamp=1");
}

}  // namespace
