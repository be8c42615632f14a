#pragma once

#include <cstdint>

#include <qk/GuiPin.h>
#include <qk/SEGUI_base.h>
#include <qk/binary/HostCallback.h>

// Counter's GUI side. The host holds every pin's value; what it does not
// hold is the count itself and the level "Trigger" had at the last notice,
// which this instance keeps in members of its own: each instance counts for
// itself, from 0 when it is made, and nothing is shared with the library's
// other instances (a static member would be shared by all of them).
//
// On every pin-changed notice it reads the pins, adds "Step" to the count
// when "Trigger" has risen since the last notice (a notice alone is no rise:
// a host may send one for a pin that did not change, at load for instance),
// keeps the count from 0 to "Limit", and shows it on "Count". A value the
// host holds outside a list pin's items is read as the list's first item. A
// change of "Count" by hand is undone.
class CounterGui : public qk::SEGUI_base {
public:
    CounterGui(qk::HostCallback hostCallback, qk::HostValue hostValue)
        : SEGUI_base(hostCallback, hostValue) {}

protected:
    void onGuiPinChanged(qk::GuiPin& pin) override;

private:
    std::int32_t count_ = 0;     // this instance's count, from 0 to Limit
    bool triggerWasOn_ = false;  // Trigger's level at the last notice
};
