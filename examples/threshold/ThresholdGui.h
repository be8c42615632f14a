#pragma once

#include <qk/GuiPin.h>
#include <qk/SEGUI_base.h>
#include <qk/binary/HostCallback.h>

// Threshold's GUI side: on every pin-changed notice it reads "Level" and
// "Threshold" and sets "Reached" to 1 when the level has reached the
// threshold, 0 otherwise. A value that its pin's list does not hold (the
// host may hold any integer) reaches nothing, and is reached by nothing.
// "Reached" follows the inputs alone: a change of it by hand is undone.
class ThresholdGui : public qk::SEGUI_base {
public:
    ThresholdGui(qk::HostCallback hostCallback, qk::HostValue hostValue)
        : SEGUI_base(hostCallback, hostValue) {}

protected:
    void onGuiPinChanged(qk::GuiPin& pin) override;
};
