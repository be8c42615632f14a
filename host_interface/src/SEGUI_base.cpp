/*
 * Carries the GUI instance of a plug-in between the host and a derived module class. The
 * constructor builds the record the host holds, zeroed and pointing at guiDispatchEntry. Each host
 * call enters guiDispatchEntry, which stops exceptions, answers 0 when one escapes, and routes
 * through InstanceAccess to dispatch. dispatch picks the virtual hook for the opcode, and every
 * hook here does nothing by default. The send and query methods carry requests the other way
 * through callHost.
 */
#include <bit>
#include <cstring>

#include <qk/ExceptionBarrier.h>
#include <qk/SEGUI_base.h>
#include <qk/binary/GuiOpcode.h>

#include "InstanceAccess.h"

namespace qk {

// The record is a member, so the pointer the host keeps is valid exactly as long as this object.
// The memset leaves every field not set here reading as zero.
SEGUI_base::SEGUI_base(HostCallback hostCallback, HostValue hostValue) : callback_(hostCallback) {
    std::memset(&record_, 0, sizeof record_);
    record_.magic = GuiInstanceRecord::kMagic;
    record_.version = GuiInstanceRecord::kVersion;
    record_.dispatcherEntry = &guiDispatchEntry;
    record_.hostValue = hostValue;
    record_.object = detail::InstanceAccess::object(*this);
}

ResultWord SEGUI_base::dispatch(std::int32_t opcode, std::int32_t index, std::int32_t value,
                                void* pointer, float floatValue) {
    // Unsigned, so that every negative opcode is "above 12" as well.
    const auto code = static_cast<std::uint32_t>(opcode);
    if (code > kLastGuiOpcode) return 0;
    // The answer is 1 only for Close, and for Query10 when its hook agrees; any other opcode,
    // including an unknown one, answers 0.
    switch (static_cast<GuiOpcode>(code)) {
        case GuiOpcode::Opcode0:
            // Only index 1 gives true: index 0 or 2 both give false.
            onGuiOpcode0(index == 1);
            break;
        case GuiOpcode::Close:
            // The instance ends even when onClose throws: the host forgets
            // the record whatever the answer.
            runStoppingExceptions([this] { onClose(); });
            delete this;  // the record ends with the object: touch nothing after
            return 1;
        case GuiOpcode::Opcode2:
            onGuiOpcode2(index, pointer);
            break;
        case GuiOpcode::Opcode3:
            // The float argument arrives as its raw bit pattern, not its value: 1.0f comes through
            // as 0x3F800000.
            onGuiOpcode3(pointer, std::bit_cast<std::uint32_t>(floatValue), IntPair(index, value));
            break;
        case GuiOpcode::Opcode4:
            onGuiOpcode4(pointer, std::bit_cast<std::uint32_t>(floatValue), IntPair(index, value));
            break;
        case GuiOpcode::Opcode5:
            onGuiOpcode5(pointer, std::bit_cast<std::uint32_t>(floatValue), IntPair(index, value));
            break;
        case GuiOpcode::Opcode6:
            // value is passed first here, then index.
            onGuiOpcode6(value, index, pointer);
            break;
        case GuiOpcode::PinChanged: {
            GuiPin changed;  // separate from the shared accessor: nested pinAt calls leave it alone
            changed.bind(index, this);
            onGuiPinChanged(changed);
            break;
        }
        case GuiOpcode::Opcode8:
            onGuiOpcode8(pointer);
            break;
        case GuiOpcode::Opcode9:
            onGuiOpcode9(pointer);
            break;
        case GuiOpcode::Query10:
            return onGuiOpcode10() ? 1 : 0;
        case GuiOpcode::Opcode11:
            onGuiOpcode11(index);
            break;
        case GuiOpcode::Opcode12:
            onGuiOpcode12(index);
            break;
    }
    return 0;
}

// A derived class overrides only the hooks it needs; Query10's default answers false.
void SEGUI_base::onGuiOpcode0(bool) {}
void SEGUI_base::onClose() {}
void SEGUI_base::onGuiOpcode2(std::int32_t, void*) {}
void SEGUI_base::onGuiOpcode3(void*, std::uint32_t, IntPair) {}
void SEGUI_base::onGuiOpcode4(void*, std::uint32_t, IntPair) {}
void SEGUI_base::onGuiOpcode5(void*, std::uint32_t, IntPair) {}
void SEGUI_base::onGuiOpcode8(void*) {}
void SEGUI_base::onGuiOpcode9(void*) {}
bool SEGUI_base::onGuiOpcode10() {
    return false;
}
void SEGUI_base::onGuiOpcode11(std::int32_t) {}
void SEGUI_base::onGuiOpcode12(std::int32_t) {}
void SEGUI_base::onGuiOpcode6(std::int32_t, std::int32_t, void*) {}
void SEGUI_base::onGuiPinChanged(GuiPin&) {}

// The host's answer is dropped here. The next two hand it back as is, and queryHostOp20 takes any
// nonzero answer as true.
void SEGUI_base::sendHostOp8(std::int32_t index, std::int32_t value, void* pointer) const {
    callHost(GuiHostOpcode::Request8, index, value, pointer, 0.0f);
}

ResultWord SEGUI_base::sendHostOp18(void* pointer) const {
    return callHost(GuiHostOpcode::Request18, 0, 0, pointer, 0.0f);
}

ResultWord SEGUI_base::sendHostOp19(void* pointer) const {
    return callHost(GuiHostOpcode::Request19, 0, 0, pointer, 0.0f);
}

bool SEGUI_base::queryHostOp20(void* pointer) const {
    return callHost(GuiHostOpcode::Query20, 0, 0, pointer, 0.0f) != 0;
}

extern "C" ResultWord QK_CDECL guiDispatchEntry(GuiInstanceRecord* record, std::int32_t opcode,
                                                std::int32_t index, std::int32_t value,
                                                void* pointer, float floatValue) {
    // Set only once dispatch returns normally, so it stays false exactly when an exception was
    // stopped. After Close it is still set, and nothing below reads the deleted record.
    bool finished = false;
    const ResultWord answer = answerStoppingExceptions<ResultWord>(0, [&] {
        const ResultWord result = detail::InstanceAccess::dispatch(
            detail::InstanceAccess::gui(record->object), opcode, index, value, pointer, floatValue);
        finished = true;
        return result;
    });
    // A handler that bound the shared accessor and threw before using it
    // leaves it awaiting a use that never comes: forgotten, so the next
    // pinAt of any instance is not taken for the nested-pinAt trap.
    if (!finished) detail::InstanceAccess::forgetSharedPinBinding();
    return answer;
}

}  // namespace qk
