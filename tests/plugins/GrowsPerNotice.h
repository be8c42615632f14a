#pragma once

#include <qk/GuiPin.h>
#include <qk/SEGUI_base.h>

// A test plug-in's GUI side with a memory fault, for the validator's memory
// checks to catch (MemoryFaults.cpp); every other check passes it.
// Every notice adds the pin's value to a history that all instances share
// and nothing ever trims.
class GrowsPerNotice : public qk::SEGUI_base {
public:
    using qk::SEGUI_base::SEGUI_base;
    void onGuiPinChanged(qk::GuiPin& pin) override;
};
