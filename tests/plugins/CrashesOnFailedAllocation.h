#pragma once

#include "GuiPin.h"
#include "SEGUI_base.h"

// A test plug-in's GUI side with a memory fault, for the validator's memory
// checks to catch (MemoryFaults.cpp); every other check passes it.
// Every notice takes a scratch block with nothrow new and writes into it
// without looking: a failed allocation makes it write through null.
class CrashesOnFailedAllocation : public SEGUI_base {
public:
    using SEGUI_base::SEGUI_base;
    void onGuiPinChanged(GuiPin& pin) override;
};
