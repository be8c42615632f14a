#pragma once

#include <cstdint>

#include <qk/GuiPin.h>
#include <qk/SEGUI_base.h>
#include <qk/binary/HostCallback.h>

// A test plug-in's GUI side whose instances use a buffer that another
// instance owns, for the validator's instances-independent check to catch
// (BorrowedBuffer.cpp): each instance allocates a buffer of its own, but the
// library keeps one pointer, to the newest instance's buffer, and every
// instance counts the notices of "In" there, writing the count to "Count".
// Alone, an instance counts in its own buffer; beside others, in the newest
// one's, and once that one has closed (freeing its buffer), in freed memory.
class BorrowedBuffer : public qk::SEGUI_base {
public:
    BorrowedBuffer(qk::HostCallback host, qk::HostValue hostValue);
    ~BorrowedBuffer() override;
    BorrowedBuffer(const BorrowedBuffer&) = delete;
    BorrowedBuffer& operator=(const BorrowedBuffer&) = delete;

    void onGuiPinChanged(qk::GuiPin& pin) override;

private:
    std::int32_t* buffer_;
};
