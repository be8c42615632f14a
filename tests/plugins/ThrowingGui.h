#pragma once

#include <cstdint>

#include "SEGUI_base.h"
#include "ThrowingOperation.h"

// Thrower's GUI side (ThrowingOperation.h).
class ThrowingGui : public SEGUI_base {
public:
    ThrowingGui(HostCallback hostCallback, HostValue hostValue);

    void onGuiOpcode0(bool indexIsOne) override;
    void onClose() override;
    void onGuiOpcode2(std::int32_t index, void* pointer) override;
    void onGuiOpcode3(void* pointer, std::uint32_t floatBits, IntPair indexAndValue) override;
    void onGuiOpcode4(void* pointer, std::uint32_t floatBits, IntPair indexAndValue) override;
    void onGuiOpcode5(void* pointer, std::uint32_t floatBits, IntPair indexAndValue) override;
    void onGuiOpcode6(std::int32_t value, std::int32_t index, void* pointer) override;
    void onGuiOpcode8(void* pointer) override;
    void onGuiOpcode9(void* pointer) override;
    bool onGuiOpcode10() override;
    void onGuiOpcode11(std::int32_t index) override;
    void onGuiOpcode12(std::int32_t index) override;
    void onGuiPinChanged(GuiPin& pin) override;

private:
    void throwIfChosen(ThrowingOperation operation) const {
        thrower::throwIfChosen(record.hostValue, operation);
    }
};
