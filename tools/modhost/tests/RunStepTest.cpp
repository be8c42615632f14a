// Script lines as `modhost run` reads them: steps, expectations, comments.
#include <sstream>

#include <gtest/gtest.h>

#include "session/RunStep.h"
#include "text/BadInput.h"

namespace {

TEST(RunStepTest, LinesGiveStepsWithoutTheirComments) {
    struct Case {
        const char* line;
        std::optional<StepAction> action;  // none: the line holds no step
        const char* text;
        // A line without an "@N" prefix runs on instance 1.
        int instance = 1;
    };
    // A '#' starts a comment only after whitespace, which is why "Key=C#" keeps it. "expect" and
    // "@N" count as prefixes only when whitespace follows them, so "expect=1", "expectLamp=1",
    // "@2=1" and "@2Level=1" set pins with those names. The step is trimmed at both ends, but
    // spaces inside it are kept.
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
             Case{"@2 Level=HIGH", StepAction::Set, "Level=HIGH", 2},
             Case{"@8\texpect Lamp=1 # the eighth", StepAction::Expect, "Lamp=1", 8},
             Case{"@1 Level=LOW", StepAction::Set, "Level=LOW", 1},
             Case{"@2=1", StepAction::Set, "@2=1"},  // a pin named @2
             Case{"@top = 1", StepAction::Set, "@top = 1"},
             Case{"@2Level=1", StepAction::Set, "@2Level=1"},
         }) {
        // "here" is the origin that error messages would name, and none of these lines raises one.
        const auto step = readStepLine(c.line, "here");
        // The ASSERT stops the test before *c.action is read for a line whose presence of a step
        // differs from the case.
        ASSERT_EQ(step.has_value(), c.action.has_value()) << c.line;
        if (!step) continue;
        EXPECT_EQ(step->action, *c.action) << c.line;
        EXPECT_EQ(step->text, c.text) << c.line;
        EXPECT_EQ(step->instance, c.instance) << c.line;
    }
}

// An instance past the last a run may have, or 0, is bad input naming the line.
TEST(RunStepTest, AnInstanceOutOfReachIsRefused) {
    // "@8" is taken by the test above, so 9 is the first instance refused here; the long number is
    // beyond any int.
    for (const char* line : {"@0 Level=HIGH", "@9 Level=HIGH", "@99999999999 Level=HIGH"}) {
        try {
            readStepLine(line, "a.script:3");
            ADD_FAILURE() << line << " was taken";
        } catch (const BadInput& error) {
            // rfind with position 0 tests only whether the message starts with the origin followed
            // by ": @".
            EXPECT_EQ(std::string(error.what()).rfind("a.script:3: @", 0), 0u) << error.what();
        }
    }
}

TEST(RunStepTest, AScriptNamesEachStepByItsLine) {
    std::istringstream script("# header\nLevel=HIGH\n\nexpect Lamp=1 # on\n");
    std::vector<RunStep> steps;
    readScript(script, "a.script", steps);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].origin, "a.script:2");
    EXPECT_EQ(steps[1].origin, "a.script:4");
    // Without an instance the label has no "@" prefix; with one it gains "@N ", and Set is written
    // as "set".
    EXPECT_EQ(stepLabel(steps[1].action, steps[1].text), "expect Lamp=1");
    EXPECT_EQ(stepLabel(StepAction::Set, "Level=HIGH", 3), "@3 set Level=HIGH");
}

}  // namespace
