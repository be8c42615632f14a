#pragma once

#include "GuiPin.h"
#include "SEGUI_base.h"

// A test plug-in's GUI side with a memory fault, for the validator's memory
// checks to catch (MemoryFaults.cpp); every other check passes it.
// Every notice allocates 48 bytes and never frees them.
class LeaksPerNotice : public SEGUI_base {
public:
    using SEGUI_base::SEGUI_base;
    void onGuiPinChanged(GuiPin& pin) override;
};
