#pragma once

#include <qk/GuiPin.h>
#include <qk/SEGUI_base.h>

// The GUI side of the test plug-in whose two sides share a scratch word
// (SharedScratchDsp.h): it keeps In's value in the word while it writes
// Echo, then writes the word to Copy.
class SharedScratchGui : public qk::SEGUI_base {
public:
    using qk::SEGUI_base::SEGUI_base;
    void onGuiPinChanged(qk::GuiPin& pin) override;
};
