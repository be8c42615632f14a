/*
 * Declares Thrower's DSP side on top of PinTableModule. Each override checks its
 * ThrowingOperation. setSampleRate, setBlockSize and describePin then hand on to the base, and
 * onOpen hands on before its check. process and scheduled are installed by onOpen through
 * memberRoutine and throw only when their operation is chosen.
 */
#pragma once

#include <cstdint>

#include <qk/PinTableModule.h>

#include "ThrowingOperation.h"

// Thrower's DSP side (ThrowingOperation.h).
class ThrowingModule : public qk::PinTableModule {
public:
    ThrowingModule(qk::HostCallback hostCallback, qk::HostValue hostValue);

    void onOpen() override;
    void onClose() override;
    void setSampleRate(float rate) override;
    void setBlockSize(std::int32_t size) override;
    bool describePin(std::int32_t index, qk::PinDescription* description) override;
    void onNotify() override;
    void onCommand(std::int32_t value, std::int32_t index, void* pointer) override;
    void onPinStatusChanged(qk::SEPin* pin) override;
    void onValuesEvent(std::uint32_t stamp, std::uint32_t value, std::uint16_t shortValue) override;

    void process();    // the process routine installed at open
    void scheduled();  // the routine open schedules

private:
    // Same check as the GUI side's, reading the host value kept at construction.
    void throwIfChosen(ThrowingOperation operation) const {
        thrower::throwIfChosen(hostValue_, operation);
    }

    qk::HostValue hostValue_;  // says which operation throws (ThrowingOperation.h)
};
