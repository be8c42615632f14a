// Pin values as the user writes and reads them, and the messages for values
// and pins that do not exist.
#include <bit>
#include <limits>
#include <utility>

#include <gtest/gtest.h>
#include <qk/binary/PinDescription.h>

#include "session/PinValueText.h"
#include "text/BadInput.h"

using namespace qk;

namespace {

// Without a listText the field keeps its default, as for the boolean, float and integer pins
// below.
PinInfo makePin(std::int32_t index, const char* name, PinDatatype datatype,
                const char* listText = nullptr) {
    PinInfo pin;
    pin.index = index;
    pin.name = name;
    pin.datatype = static_cast<std::int32_t>(datatype);
    if (listText != nullptr) pin.listText = listText;
    return pin;
}

// Each pin's index equals its position, which the tests rely on when they take kPins[i] and when a
// setting names a pin by number. Mode's list gives OFF the value 0 and ON the value 1, and Steps
// reads as -2 to 2.
const std::vector<PinInfo> kPins = {
    makePin(0, "Mode", PinDatatype::Enum16, "OFF,ON"),
    makePin(1, "Invert", PinDatatype::Bool8),
    makePin(2, "Gain", PinDatatype::Float32),
    makePin(3, "Count", PinDatatype::Int32),
    makePin(4, "Steps", PinDatatype::Enum16, "range -2,2"),
};

// A setting that is wrongly accepted shows up as "(no error)", a mismatch with the expected
// message; exceptions of other types pass through.
std::string badInputMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const BadInput& error) {
        return error.what();
    }
    return "(no error)";
}

// A pin is named by its name or index, spaces around '=' are ignored, and a list pin also takes a
// whole number that no item has, as in Mode=7. A float setting stores the float's bit pattern as
// the word, and INT32_MIN is accepted as written.
TEST(PinValueTextTest, ValuesEachPinTakes) {
    struct Case {
        const char* setting;
        std::int32_t pin;
        std::int32_t word;
    };
    for (const Case& c : {
             Case{"Mode=ON", 0, 1},
             Case{"Mode = OFF", 0, 0},
             Case{"Mode=7", 0, 7},
             Case{"0=ON", 0, 1},
             Case{"Invert=true", 1, 1},
             Case{"Invert=0", 1, 0},
             Case{"1=false", 1, 0},
             Case{"Gain=0.5", 2, std::bit_cast<std::int32_t>(0.5f)},
             Case{"Count=-2147483648", 3, INT32_MIN},
             Case{"Count=+12", 3, 12},
             Case{"Steps=-2", 4, -2},
         }) {
        const PinSetting setting = parseSetting(kPins, c.setting);
        EXPECT_EQ(setting.pin, c.pin) << c.setting;
        EXPECT_EQ(setting.word, c.word) << c.setting;
    }
    // The setting's text is rewritten as name=label, so " 0 = ON " becomes "Mode=ON".
    EXPECT_EQ(parseSetting(kPins, " 0 = ON ").text, "Mode=ON");
}

// Labels match case-sensitively, so "on" is refused. Each message lists what that pin takes, and
// an integer one past INT32_MAX or a doubled sign is refused. An unknown pin name gets the list of
// names, and an unknown index gets the index range.
TEST(PinValueTextTest, ValuesAPinDoesNotTakeNameThePinAndWhatItTakes) {
    struct Case {
        const char* setting;
        const char* message;
    };
    for (const Case& c : {
             Case{"Mode=on", "'on' is not a value of Mode: give OFF, ON or a whole number"},
             Case{"Mode=", "'' is not a value of Mode: give OFF, ON or a whole number"},
             Case{"Invert=2", "'2' is not a value of Invert: give 0, 1, true or false"},
             Case{"Gain=loud", "'loud' is not a value of Gain: give a number"},
             Case{"Count=2147483648", "'2147483648' is not a value of Count: give a whole number"},
             Case{"Count=+-1", "'+-1' is not a value of Count: give a whole number"},
             Case{"Steps=x", "'x' is not a value of Steps: give a whole number"},
             Case{"Volume=1",
                  "no pin named 'Volume'; the pins are Mode, Invert, Gain, Count, Steps"},
             Case{"5=1", "no pin 5: the pins are 0 to 4 (Mode, Invert, Gain, Count, Steps)"},
             Case{"-1=1", "no pin -1: the pins are 0 to 4 (Mode, Invert, Gain, Count, Steps)"},
             Case{"Mode", "'Mode' is not PIN=VALUE"},
         }) {
        EXPECT_EQ(badInputMessage([&] { parseSetting(kPins, c.setting); }), c.message);
    }
    // With no pins there is no range to give, so the message says the module has none.
    EXPECT_EQ(badInputMessage([] { parseSetting({}, "0=1"); }), "no pin 0: the module has none");
}

TEST(PinValueTextTest, AnExpectedValueHoldsByNumberForFloatsAndByWordOtherwise) {
    const auto word = [](float number) { return std::bit_cast<std::int32_t>(number); };
    struct Case {
        const PinInfo& pin;
        std::int32_t held;
        std::int32_t expected;
        bool holds;
    };
    for (const Case& c : {
             // A float pin compares numbers, so -0 holds where 0 is expected though their words
             // differ; an integer pin compares words, so the same pair does not hold.
             Case{kPins[2], word(-0.0f), word(0.0f), true},
             Case{kPins[2], word(0.5f), word(0.25f), false},
             Case{kPins[3], word(-0.0f), word(0.0f), false},  // an integer pin compares words
             Case{kPins[1], 2, 1, false},                     // a boolean holding 2 is not 1
             Case{kPins[0], 1, 1, true},
         }) {
        EXPECT_EQ(holdsValue(c.pin, c.held, c.expected), c.holds)
            << c.pin.displayName() << " " << c.held << " " << c.expected;
    }
}

TEST(PinValueTextTest, ValuesPrintAsTheUserWritesThem) {
    EXPECT_EQ(formatPinValue(kPins[0], 1), "ON");
    EXPECT_EQ(formatPinValue(kPins[0], 5), "5");  // no item has it
    EXPECT_EQ(formatPinValue(kPins[1], 1), "1");
    EXPECT_EQ(formatPinValue(kPins[2], std::bit_cast<std::int32_t>(0.25f)), "0.25");
    EXPECT_EQ(formatPinValue(kPins[4], -1), "-1");
    // A float pin's special values read as numbers too, never as their bits.
    for (const auto& [number, text] : std::vector<std::pair<float, std::string>>{
             {-0.0f, "-0"},
             {std::numeric_limits<float>::infinity(), "inf"},
             {-std::numeric_limits<float>::infinity(), "-inf"},
             {std::numeric_limits<float>::denorm_min(), "1.4013e-45"}}) {
        EXPECT_EQ(formatPinValue(kPins[2], std::bit_cast<std::int32_t>(number)), text);
    }
    EXPECT_EQ(formatPinValue(kPins[2],
                             std::bit_cast<std::int32_t>(std::numeric_limits<float>::quiet_NaN())),
              "nan");
}

}  // namespace
