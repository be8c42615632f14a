#pragma once

#include <qk/GuiPin.h>
#include <qk/SEGUI_base.h>

// The GUI side of test plug-ins whose DLLs the small runtime's check refuses
// (RefusedThreadLocal.cpp, RefusedSnprintf.cpp): each defines the notice
// handler with what the small runtime does not take. Built only by the test
// that expects their build to fail.
class RefusedImportGui : public qk::SEGUI_base {
public:
    using qk::SEGUI_base::SEGUI_base;
    void onGuiPinChanged(qk::GuiPin& pin) override;
};
