// A test plug-in whose GUI instances use the newest instance's buffer
// (BorrowedBuffer.h): "In", a boolean input, and "Count", an integer output
// the GUI side writes.
#include "BorrowedBuffer.h"

#include <array>
#include <new>

#include <qk/ModuleDefinition.h>

using namespace qk;

namespace {

constexpr std::int32_t kInPin = 0;
constexpr std::int32_t kCountPin = 1;

// The fault: the newest instance's buffer, used by every instance, and left
// pointing at it when that instance frees it.
std::int32_t* lentBuffer = nullptr;

}  // namespace

BorrowedBuffer::BorrowedBuffer(HostCallback host, HostValue hostValue)
    : SEGUI_base(host, hostValue), buffer_(new (std::nothrow) std::int32_t[4]{}) {
    lentBuffer = buffer_;
}

BorrowedBuffer::~BorrowedBuffer() {
    delete[] buffer_;
}

void BorrowedBuffer::onGuiPinChanged(GuiPin& pin) {
    // Only In's notices count, so that the write to Count, reported back, settles.
    if (pin.index() != kInPin || lentBuffer == nullptr) return;
    ++lentBuffer[0];
    accessPin(kCountPin).writeInt(lentBuffer[0]);
}

const ModuleDefinition& qk::moduleDefinition() {
    static constexpr std::array<PinRow, 2> kPins{{
        {"In", PinDirection::In, PinDatatype::Bool8, nullptr, PinFlags::GuiSide},
        {"Count", PinDirection::Out, PinDatatype::Int32, nullptr, PinFlags::GuiSide},
    }};
    static constexpr ModuleDefinition kBorrowedBuffer{
        "QK borrowed buffer", "QK borrowed buffer 1.0",
        "A plug-in whose instances use the newest one's buffer", kPins};
    return kBorrowedBuffer;
}
