#pragma once

#include <cstdint>

#include <qk/GuiPin.h>
#include <qk/SEGUI_base.h>

// Test plug-ins whose GUI instances share state in the shapes that hide
// best, for the validator's instances-independent check to catch, each with
// a twin that keeps the same state per instance and must pass. "Level" is a
// list pin over the range 0 to 99; "Out", an integer the GUI side writes.
enum class HiddenShape {
    // The last value of Level seen, kept to tell a change: Out counts the
    // changes. Shared, an instance misses a change to the value another saw last.
    LastValue,
    // A count of Level's rising edges into 99, shown in Out only while Level
    // is 99 (Out follows Level otherwise): shared, it matters for that
    // value alone, the range's top.
    TopEdges,
    // The value of the first notice any instance got: an instance takes it
    // as its origin when made, and Out is Level less that origin. Shared,
    // it changes only what instances made after that notice write.
    FirstSeen,
};

enum class StateHome {
    Library,   // one for all instances: the fault
    Instance,  // each instance its own: the correct twin
};

// What each plug-in is built as (a line of its own, written by CMake).
struct HiddenStateVariant {
    HiddenShape shape;
    StateHome home;
};
extern const HiddenStateVariant kHiddenStateVariant;

class HiddenState : public qk::SEGUI_base {
public:
    HiddenState(qk::HostCallback callback, qk::HostValue hostValue);
    void onGuiPinChanged(qk::GuiPin& pin) override;

    // What the shapes remember; one in the library, or one in each instance.
    struct Memory {
        std::int32_t lastLevel = 0;
        std::int32_t topEdges = 0;
        bool anySeen = false;
        std::int32_t firstSeen = 0;
    };

private:
    Memory& memory();

    Memory own_;
    std::int32_t changes_ = 0;  // LastValue: changes this instance saw
    bool atTop_ = false;        // TopEdges: Level was 99 at this instance's last notice
    std::int32_t origin_ = 0;   // FirstSeen: taken when the instance was made
};
