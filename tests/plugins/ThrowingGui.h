/*
 * Declares Thrower's GUI side, whose handlers are defined in Thrower.cpp. Each one calls
 * throwIfChosen with its own ThrowingOperation, and only onGuiOpcode10 and onGuiPinChanged do
 * anything besides. The host value is kept from construction, so an instance's choice of which
 * handler throws is fixed when it is made.
 */
#pragma once

#include <cstdint>

#include <qk/SEGUI_base.h>

#include "ThrowingOperation.h"

// Thrower's GUI side (ThrowingOperation.h).
class ThrowingGui : public qk::SEGUI_base {
public:
    ThrowingGui(qk::HostCallback hostCallback, qk::HostValue hostValue);

    void onGuiOpcode0(bool indexIsOne) override;
    void onClose() override;
    void onGuiOpcode2(std::int32_t index, void* pointer) override;
    void onGuiOpcode3(void* pointer, std::uint32_t floatBits, qk::IntPair indexAndValue) override;
    void onGuiOpcode4(void* pointer, std::uint32_t floatBits, qk::IntPair indexAndValue) override;
    void onGuiOpcode5(void* pointer, std::uint32_t floatBits, qk::IntPair indexAndValue) override;
    void onGuiOpcode6(std::int32_t value, std::int32_t index, void* pointer) override;
    void onGuiOpcode8(void* pointer) override;
    void onGuiOpcode9(void* pointer) override;
    bool onGuiOpcode10() override;
    void onGuiOpcode11(std::int32_t index) override;
    void onGuiOpcode12(std::int32_t index) override;
    void onGuiPinChanged(qk::GuiPin& pin) override;

private:
    // Only reads hostValue_, so it can run from any handler, including during construction once
    // the initializer has set the field.
    void throwIfChosen(ThrowingOperation operation) const {
        thrower::throwIfChosen(hostValue_, operation);
    }

    // Initialized in the constructor's member list, before the constructor body checks Create.
    qk::HostValue hostValue_;  // says which operation throws (ThrowingOperation.h)
};
