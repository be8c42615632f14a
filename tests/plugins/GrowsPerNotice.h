#pragma once

#include "GuiPin.h"
#include "SEGUI_base.h"

// A test plug-in's GUI side with a memory fault, for the validator's memory
// checks to catch (MemoryFaults.cpp); every other check passes it.
// Every notice adds the pin's value to a history that all instances share
// and nothing ever trims.
class GrowsPerNotice : public SEGUI_base {
public:
    using SEGUI_base::SEGUI_base;
    void onGuiPinChanged(GuiPin& pin) override;
};
