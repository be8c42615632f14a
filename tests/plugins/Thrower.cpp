// Thrower, a test plug-in whose operations throw (ThrowingOperation.h): the
// layer must stop every exception at the entry the host called and report it.
#include <array>
#include <stdexcept>

#include <qk/MemberRoutine.h>
#include <qk/ModuleDefinition.h>

#include "ThrowingGui.h"
#include "ThrowingModule.h"

using namespace qk;

namespace {

// The row order fixes the indices kIn, kBoom, kOut and kLevel in ThrowingOperation.h, so
// reordering rows needs those constants changed too. Only Level lacks GuiSide, which is why it is
// the one DSP pin.
constexpr std::array<PinRow, 4> kPins{{
    {"In", PinDirection::In, PinDatatype::Int32, nullptr, PinFlags::GuiSide},
    {"Boom", PinDirection::In, PinDatatype::Int32, nullptr, PinFlags::GuiSide},
    {"Out", PinDirection::Out, PinDatatype::Int32, nullptr, PinFlags::GuiSide},
    {"Level", PinDirection::In, PinDatatype::Int32, nullptr, PinFlags::None},
}};

constexpr ModuleDefinition kThrower{"QK thrower", "QK thrower 1.0", "Throws from its operations",
                                    kPins};

}  // namespace

const ModuleDefinition& qk::moduleDefinition() {
    return kThrower;
}

// hostValue_ is set by the initializer list before the body runs, so the check can read it. When
// the host value names Create, both this constructor and ThrowingGui's throw.
ThrowingModule::ThrowingModule(HostCallback hostCallback, HostValue hostValue)
    : PinTableModule(hostCallback, hostValue), hostValue_(hostValue) {
    throwIfChosen(ThrowingOperation::Create);
}

// The base opens first and both routines are installed before the check. An instance whose open
// throws therefore already has its process routine set and a routine scheduled.
void ThrowingModule::onOpen() {
    PinTableModule::onOpen();
    setProcessRoutine(memberRoutine<&ThrowingModule::process>());
    scheduleRoutine(0, memberRoutine<&ThrowingModule::scheduled>());
    throwIfChosen(ThrowingOperation::DspOpen);
}

void ThrowingModule::onClose() {
    throwIfChosen(ThrowingOperation::DspClose);
}

// The check comes before the base call, so a throwing call never reaches the base with the rate.
void ThrowingModule::setSampleRate(float rate) {
    throwIfChosen(ThrowingOperation::DspSampleRate);
    PinTableModule::setSampleRate(rate);
}

// Same order as setSampleRate: a throwing call leaves the base's block size unchanged.
void ThrowingModule::setBlockSize(std::int32_t size) {
    throwIfChosen(ThrowingOperation::DspBlockSize);
    PinTableModule::setBlockSize(size);
}

// When nothing throws, the answer is the base's, taken from kPins.
bool ThrowingModule::describePin(std::int32_t index, PinDescription* description) {
    throwIfChosen(ThrowingOperation::DspDescribePin);
    return PinTableModule::describePin(index, description);
}

void ThrowingModule::onNotify() {
    throwIfChosen(ThrowingOperation::DspNotify);
}

void ThrowingModule::onCommand(std::int32_t, std::int32_t, void*) {
    throwIfChosen(ThrowingOperation::DspCommand);
}

void ThrowingModule::onPinStatusChanged(SEPin*) {
    throwIfChosen(ThrowingOperation::EventPinStatus);
}

// The event's stamp and values are ignored; only the chosen check matters.
void ThrowingModule::onValuesEvent(std::uint32_t, std::uint32_t, std::uint16_t) {
    throwIfChosen(ThrowingOperation::EventValues);
}

// Does nothing else, so a normal run of the process routine has no effect on pins.
void ThrowingModule::process() {
    throwIfChosen(ThrowingOperation::Process);
}

// Scheduled at time 0 by onOpen; runs only when the host delivers the call-routine event.
void ThrowingModule::scheduled() {
    throwIfChosen(ThrowingOperation::EventCallRoutine);
}

ThrowingGui::ThrowingGui(HostCallback hostCallback, HostValue hostValue)
    : SEGUI_base(hostCallback, hostValue), hostValue_(hostValue) {
    throwIfChosen(ThrowingOperation::Create);
}

void ThrowingGui::onGuiOpcode0(bool) {
    throwIfChosen(ThrowingOperation::GuiOpcode0);
}
void ThrowingGui::onClose() {
    throwIfChosen(ThrowingOperation::GuiClose);
}
void ThrowingGui::onGuiOpcode2(std::int32_t, void*) {
    throwIfChosen(ThrowingOperation::GuiOpcode2);
}
void ThrowingGui::onGuiOpcode3(void*, std::uint32_t, IntPair) {
    throwIfChosen(ThrowingOperation::GuiOpcode3);
}
void ThrowingGui::onGuiOpcode4(void*, std::uint32_t, IntPair) {
    throwIfChosen(ThrowingOperation::GuiOpcode4);
}
void ThrowingGui::onGuiOpcode5(void*, std::uint32_t, IntPair) {
    throwIfChosen(ThrowingOperation::GuiOpcode5);
}
void ThrowingGui::onGuiOpcode6(std::int32_t, std::int32_t, void*) {
    throwIfChosen(ThrowingOperation::GuiOpcode6);
}
void ThrowingGui::onGuiOpcode8(void*) {
    throwIfChosen(ThrowingOperation::GuiOpcode8);
}
void ThrowingGui::onGuiOpcode9(void*) {
    throwIfChosen(ThrowingOperation::GuiOpcode9);
}
// Answers true after the check, which is the 1 the host sees when nothing throws.
bool ThrowingGui::onGuiOpcode10() {
    throwIfChosen(ThrowingOperation::GuiOpcode10);
    return true;
}
void ThrowingGui::onGuiOpcode11(std::int32_t) {
    throwIfChosen(ThrowingOperation::GuiOpcode11);
}
void ThrowingGui::onGuiOpcode12(std::int32_t) {
    throwIfChosen(ThrowingOperation::GuiOpcode12);
}

// "Out" is written through the shared accessor, and "Boom" binds it before
// throwing: a binding left awaiting its use would stop the next notice in
// the checked builds, unless the dispatcher entry forgets it.
void ThrowingGui::onGuiPinChanged(GuiPin& pin) {
    // This branch does not look at hostValue_, so it throws in every instance.
    if (pin.index() == thrower::kBoom) {
        pinAt(thrower::kOut);
        throw std::runtime_error(thrower::kBoomText);
    }
    // Any other pin index, Out or one out of range, falls through and does nothing.
    if (pin.index() == thrower::kIn)
        pinAt(thrower::kOut).writeInt(accessPin(thrower::kIn).readInt());
}
