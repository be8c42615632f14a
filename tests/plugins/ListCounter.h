#pragma once

#include <qk/GuiPin.h>
#include <qk/SEGUI_base.h>

// A test plug-in's GUI side that uses the throwing parts of the layer: on a
// change of its wide-text pin 0 it reads the text and writes into pin 1 how
// many items the list text yields (see ListCounter.cpp).
class ListCounter : public qk::SEGUI_base {
public:
    using qk::SEGUI_base::SEGUI_base;

    void onGuiPinChanged(qk::GuiPin& pin) override;
};
