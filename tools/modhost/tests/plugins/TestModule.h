#pragma once

#include <cstdint>

#include <qk/binary/HostCallback.h>
#include <qk/binary/ModuleDescription.h>

// A small module for modhost's tests, "Test Latch": a list pin "Level"
// ("LOW,HIGH") drives a boolean "Lamp", and a change of "Lamp" is carried
// back to "Level". Built correctly, and once for each way of breaking the
// interface, or authoring mistake, that modhost must catch.
enum class TestFault {
    None,              // a correct module
    WrongMagic,        // the DSP record carries the GUI record's magic
    CrashOnNotice,     // a pin-changed notice writes through a null pointer
    HangOnNotice,      // a pin-changed notice never returns
    WritesOnCreation,  // the GUI instance writes a pin from its constructor
    NeverSettles,      // every notice flips the other pin, so each write causes another
    // Correct, and writes a pin only when its value differs: it settles also
    // under a host that reports back every write (the latch writes on every
    // notice, which such a host echoes without end).
    WritesOnlyChanges,
    // A notice while Level holds -2147483648, a value outside its list that
    // no fixed check sets, overwrites a reserved word of the GUI record.
    CorruptsOnRareValue,
    // Authoring mistakes: a pin table, list text or write its author did not mean.
    RepeatLastOnLast,      // Lamp, the last pin, has RepeatLast (and AlsoDsp): correct
    RepeatLastOnFirst,     // Level, not the last pin, has RepeatLast
    DuplicateName,         // Lamp is named "Level" as well
    EmptyName,             // Lamp's name is ""
    RepeatLastGuiOnly,     // Lamp has RepeatLast, but no DSP pin to repeat
    BooleanListText,       // Lamp, a boolean, has a list text
    NoGuiSideFlag,         // Lamp, used on the GUI side, lacks GuiSide
    WrittenOnlyNoGuiSide,  // Lamp lacks GuiSide; the GUI side writes it and never reads it
    ReadOnlyNoGuiSide,     // Level lacks GuiSide; the GUI side reads it and never writes it
    NameWithSpaces,        // Lamp's name is " Lamp "
    // The GUI record's last word, a field of the 32-bit record, is not zero.
    WritesLastRecordWord,
    RangeWithoutComma,       // Level's list text is "range 0-10"
    RangeDigitAfterKeyword,  // Level's list text is "range5,10", which reads as 0 to 10
    CapitalRange,            // Level's list text is "Range 0,10": two labels
    NumberLabels,            // Level's list text is "0,10": the labels are not the values
    WideRange,               // Level's list text is "range 0,2147483647": values ten digits wide
    WritesBooleanTwo,        // HIGH makes the module write 2 into Lamp
    WritesUnknownListValue,  // a change of Lamp writes 5 into Level, which names no item
    // A change of Lamp copies it into Level as pinAt(Level).writeInt(pinAt(Lamp).readInt()):
    // the inner pinAt rebinds the shared accessor, so the write goes to Lamp.
    NestedPinAt,
    CrashOnClose,  // closing the GUI instance writes through a null pointer
    // The GUI instance, the session's last allocation, is made with the
    // throwing new: a failed allocation throws out of makeModule.
    ThrowingGuiAllocation,
    // A DSP open writes through a null pointer unless a GUI instance of the
    // process has had a notice before: among other instances (a GUI notice
    // first) it works, and only a run that starts from the library's fresh
    // state, alone, crashes.
    OpenCrashesInAFreshLibrary,
};

// The fault a test plug-in is built with; each plug-in defines it.
extern const TestFault kTestFault;

std::int32_t describeTestModule(std::int32_t index, qk::ModuleDescription* description);
void* makeTestModule(TestFault fault, std::int32_t index, std::int32_t type,
                     qk::HostCallback callback, qk::HostValue hostValue);
