#pragma once

#include <qk/GuiPin.h>
#include <qk/SEGUI_base.h>

// A test plug-in's GUI side with a memory fault, for the validator's memory
// checks to catch (MemoryFaults.cpp); every other check passes it.
// Every notice allocates 48 bytes and never frees them.
class LeaksPerNotice : public qk::SEGUI_base {
public:
    using qk::SEGUI_base::SEGUI_base;
    void onGuiPinChanged(qk::GuiPin& pin) override;
};
