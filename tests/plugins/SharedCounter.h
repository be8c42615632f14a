#pragma once

#include <qk/GuiPin.h>
#include <qk/SEGUI_base.h>

// A test plug-in's GUI side that shares state between its instances, for
// the validator's instances-independent check to catch (SharedCounter.cpp):
// it counts the notices of "In" in a static, which every instance of the
// library shares, and writes the count to "Count". Alone, an instance
// counts its own notices; beside others, it counts theirs too.
class SharedCounter : public qk::SEGUI_base {
public:
    using qk::SEGUI_base::SEGUI_base;
    void onGuiPinChanged(qk::GuiPin& pin) override;
};
