#pragma once

#include <qk/GuiPin.h>
#include <qk/SEGUI_base.h>
#include <qk/binary/HostCallback.h>

// The GUI side of both plug-ins and the whole of their conversion: on every
// pin-changed notice it reads "Invert", "Mode" and "Out" from the host and
// writes the converted value back, keeping Out = Mode xor Invert in both
// directions. It caches nothing; the host holds every value.
class GuiModule : public qk::SEGUI_base {
public:
    GuiModule(qk::HostCallback hostCallback, qk::HostValue hostValue)
        : SEGUI_base(hostCallback, hostValue) {}
    ~GuiModule() override = default;

protected:
    void onGuiPinChanged(qk::GuiPin& pin) override;
};
