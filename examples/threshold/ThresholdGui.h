#pragma once

#include "SEGUI_base.h"

// Threshold's GUI side: on every pin-changed notice it reads "Level" and
// "Threshold" and sets "Reached" to 1 when the level has reached the
// threshold, 0 otherwise. A value that its pin's list does not hold (the
// host may hold any integer) reaches nothing, and is reached by nothing.
// "Reached" follows the inputs alone: a change of it by hand is undone.
class ThresholdGui : public SEGUI_base {
public:
    ThresholdGui(HostCallback hostCallback, HostValue hostValue)
        : SEGUI_base(hostCallback, hostValue) {}

    void onGuiPinChanged(GuiPin& pin) override;
};
