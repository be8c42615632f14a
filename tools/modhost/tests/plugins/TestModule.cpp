/*
 * Builds a two-pin test module, Level (a list input) and Lamp (a boolean output), whose DSP and
 * GUI sides each take a TestFault that switches on at most one deliberate misbehaviour for
 * modhost's checks to find. makeTestModule creates either side for module index 0 and hands back
 * the instance record, while describeTestModule fills in the module's description. The DSP side
 * only answers the host's dispatch calls by describing the pins, and the GUI side keeps Lamp
 * following Level and carries a change of Lamp back to Level. The guiNoticeSeen flag is shared by
 * every instance in the process, so what one instance does depends on GUI notices that earlier
 * instances received.
 */
#include "TestModule.h"

#include <atomic>
#include <new>

#include <qk/SEGUI_base.h>
#include <qk/binary/DspInstanceRecord.h>
#include <qk/binary/DspOpcode.h>
#include <qk/binary/GuiOpcode.h>
#include <qk/binary/PinDescription.h>

#include "InstanceAccess.h"

using namespace qk;

namespace {

// The pin indices are fixed, so the DSP side's DescribePin and the GUI side's pinAt calls use the
// same numbering.
constexpr std::int32_t kLevelPin = 0;  // list "LOW,HIGH", input
constexpr std::int32_t kLampPin = 1;   // boolean, output
constexpr std::int32_t kPinCount = 2;

// Set by the first GUI notice in the process, and never cleared: state of
// the library that an instance inherits from those before it.
std::atomic<bool> guiNoticeSeen{false};

// One pin as the DSP side describes it.
struct TestPin {
    const char* name;
    PinDirection direction;
    PinDatatype datatype;
    // Either null, as for Lamp normally, or a string literal, so the pointer stays valid after the
    // TestPin copy is gone.
    const char* listText;
    std::uint32_t flags;
};

// Level's list text: "LOW,HIGH", or one that reads otherwise than it looks.
const char* levelListText(TestFault fault) {
    switch (fault) {
        case TestFault::RangeWithoutComma:
            return "range 0-10";
        case TestFault::RangeDigitAfterKeyword:
            return "range5,10";
        case TestFault::CapitalRange:
            return "Range 0,10";
        case TestFault::NumberLabels:
            return "0,10";
        case TestFault::WideRange:
            return "range 0,2147483647";
        default:
            return "LOW,HIGH";
    }
}

TestPin levelPin(TestFault fault) {
    TestPin pin{"Level", PinDirection::In, PinDatatype::Enum16, levelListText(fault),
                toWord(PinFlags::GuiSide)};
    if (fault == TestFault::RepeatLastOnFirst) pin.flags |= toWord(PinFlags::RepeatLast);
    // Clears every flag, GuiSide included, not only the one RepeatLastOnFirst adds.
    if (fault == TestFault::ReadOnlyNoGuiSide) pin.flags = 0;
    return pin;
}

// Each condition tests a different fault, so at most one of these changes applies to a given
// instance.
TestPin lampPin(TestFault fault) {
    TestPin pin{"Lamp", PinDirection::Out, PinDatatype::Bool8, nullptr, toWord(PinFlags::GuiSide)};
    if (fault == TestFault::RepeatLastOnLast) {
        pin.flags |= toWord(PinFlags::RepeatLast) | toWord(PinFlags::AlsoDsp);
    }
    if (fault == TestFault::DuplicateName) pin.name = "Level";
    if (fault == TestFault::EmptyName) pin.name = "";
    if (fault == TestFault::RepeatLastGuiOnly) pin.flags |= toWord(PinFlags::RepeatLast);
    if (fault == TestFault::BooleanListText) pin.listText = "OFF,ON";
    if (fault == TestFault::NoGuiSideFlag || fault == TestFault::WrittenOnlyNoGuiSide)
        pin.flags = 0;
    if (fault == TestFault::NameWithSpaces) pin.name = " Lamp ";
    return pin;
}

// The DSP side, written against the record directly: it only declares the pins.
struct TestDsp {
    TestDsp(HostCallback hostCallback, HostValue hostValue, TestFault fault);

    // The host receives this record's address, and testDspDispatch recovers the TestDsp from
    // record->object, which the constructor sets to this.
    DspInstanceRecord record;
    HostCallback callback;
    TestFault fault;
};

ResultWord QK_CDECL testDspDispatch(DspInstanceRecord* record, std::int32_t opcode,
                                    std::int32_t index, std::int32_t, void* pointer, float) {
    auto* dsp = reinterpret_cast<TestDsp*>(record->object);
    switch (static_cast<DspOpcode>(opcode)) {
        case DspOpcode::Open:
            // Only while no GUI notice has yet been seen in this process, so whether Open goes
            // wrong depends on what earlier instances in the same library received.
            if (dsp->fault == TestFault::OpenCrashesInAFreshLibrary && !guiNoticeSeen) {
                volatile int* volatile nowhere = nullptr;
                *nowhere = 1;
            }
            // Open calls back into the host through the stored callback before returning 0.
            dsp->callback(record, toWord(DspHostOpcode::PinCount), 0, 0, nullptr, 0.0f);
            return 0;
        case DspOpcode::Close:
            // Close frees the TestDsp and the record it holds, so the host must not touch the
            // record afterwards.
            delete dsp;
            return 1;
        case DspOpcode::DescribePin: {
            // An index outside the two pins gets 0 and leaves the description untouched.
            if (index < 0 || index >= kPinCount) return 0;
            const TestPin pin = index == kLevelPin ? levelPin(dsp->fault) : lampPin(dsp->fault);
            auto* description = static_cast<PinDescription*>(pointer);
            description->direction = static_cast<std::int32_t>(pin.direction);
            description->datatype = static_cast<std::int32_t>(pin.datatype);
            description->name = pin.name;
            description->listText = pin.listText;
            description->flags = pin.flags;
            return 1;
        }
        default:
            // Every other opcode is answered with 0.
            return 0;
    }
}

void QK_CDECL testDspEvent(DspObject*, DspEvent*) {}
void QK_CDECL testDspProcess(DspObject*) {}

TestDsp::TestDsp(HostCallback hostCallback, HostValue hostValue, TestFault dspFault)
    : record{}, callback(hostCallback), fault(dspFault) {
    // WrongMagic stores the GUI record's magic in a DSP record.
    record.magic =
        dspFault == TestFault::WrongMagic ? GuiInstanceRecord::kMagic : DspInstanceRecord::kMagic;
    record.version = DspInstanceRecord::kVersion;
    record.hostValue = hostValue;
    record.object = reinterpret_cast<DspObject*>(this);
    record.dispatcherEntry = &testDspDispatch;
    record.processEntry = &testDspProcess;
    record.eventEntry = &testDspEvent;
}

// The GUI side: Lamp follows Level, and a change of Lamp is carried back.
struct TestGui : SEGUI_base {
    TestGui(HostCallback hostCallback, HostValue hostValue, TestFault guiFault)
        : SEGUI_base(hostCallback, hostValue), fault(guiFault) {
        // Writing Lamp while still in the constructor, before the host has the record.
        if (fault == TestFault::WritesOnCreation) pinAt(kLampPin).writeInt(1);
        if (fault == TestFault::WritesLastRecordWord) {
            detail::InstanceAccess::record(*this).reserved[4] = 1;
        }
    }

    void onGuiPinChanged(GuiPin& pin) override {
        // Set before any fault acts, so later DSP Opens in the process see that a notice has
        // happened.
        guiNoticeSeen = true;
        if (fault == TestFault::CrashOnNotice) {
            volatile int* volatile nowhere = nullptr;
            *nowhere = 1;
        }
        if (fault == TestFault::HangOnNotice) {
            for (volatile bool forever = true; forever;) {
            }
        }
        // Under NestedPinAt a change of Lamp writes Level from Lamp's value inside the notice and
        // skips the usual handling.
        if (fault == TestFault::NestedPinAt && pin.index() == kLampPin) {
            pinAt(kLevelPin).writeInt(pinAt(kLampPin).readInt());
            return;
        }
        if (fault == TestFault::WrittenOnlyNoGuiSide || fault == TestFault::ReadOnlyNoGuiSide) {
            // Lamp follows Level; nothing is carried back.
            if (pin.index() == kLevelPin) {
                // Level 1 (HIGH) lights Lamp and anything else turns it off; accessPin is used
                // here instead of pinAt.
                accessPin(kLampPin).writeInt(accessPin(kLevelPin).readInt() == 1 ? 1 : 0);
            }
            return;
        }
        // Both pins are read before either is written, so the branches below compare against the
        // values as they stood when the notice arrived.
        const std::int32_t level = pinAt(kLevelPin).readInt();
        const std::int32_t lamp = pinAt(kLampPin).readInt();
        // Only a Level of INT32_MIN, which the stress check sends, writes 0xDEAD into reserved[1],
        // the change StressCheckTest looks for as "is 0xDEAD, was 0x0".
        if (fault == TestFault::CorruptsOnRareValue && level == INT32_MIN)
            detail::InstanceAccess::record(*this).reserved[1] = 0xDEAD;
        if (fault == TestFault::NeverSettles) {
            // For example, a change of Level with Lamp holding 0 writes Lamp 1, and Lamp then
            // writes Level 0 or 1, so each write triggers another and the two pins never settle.
            const std::int32_t other = pin.index() == kLevelPin ? kLampPin : kLevelPin;
            // Always another value than the pin holds (no 1 - x: the stress
            // check sets INT32_MIN, where that overflows).
            pinAt(other).writeInt((other == kLampPin ? lamp : level) == 0 ? 1 : 0);
        } else if (pin.index() == kLevelPin) {
            const std::int32_t on = fault == TestFault::WritesBooleanTwo ? 2 : 1;
            // Level 1 gives Lamp 1, or 2 under WritesBooleanTwo, and any other Level gives Lamp 0.
            writeUnlessHeld(kLampPin, lamp, level == 1 ? on : 0);
        } else if (pin.index() == kLampPin) {
            const std::int32_t high = fault == TestFault::WritesUnknownListValue ? 5 : 1;
            // A lit Lamp sets Level to 1 (HIGH), or to 5 under WritesUnknownListValue, a value no
            // item of "LOW,HIGH" has.
            writeUnlessHeld(kLevelPin, level, lamp != 0 ? high : 0);
        }
    }

    // Writes `wanted`; the twin that writes only changes leaves a pin that holds it.
    void writeUnlessHeld(std::int32_t pin, std::int32_t held, std::int32_t wanted) {
        // Without WritesOnlyChanges the pin is written even when it already holds the wanted
        // value.
        if (fault == TestFault::WritesOnlyChanges && held == wanted) return;
        pinAt(pin).writeInt(wanted);
    }

    void onClose() override {
        if (fault == TestFault::CrashOnClose) {
            volatile int* volatile nowhere = nullptr;
            *nowhere = 1;
        }
    }

    TestFault fault;
};

}  // namespace

std::int32_t describeTestModule(std::int32_t index, ModuleDescription* description) {
    // The interface version is written even for an index that does not exist, before 0 is returned
    // for it.
    description->interfaceVersion = ModuleDescription::kInterfaceVersion;
    if (index != 0) return 0;
    description->displayName = "Test Latch";
    description->identifier = "QK Test Latch 1.0";
    description->aboutText = "A latch for modhost's tests\nversion 1.0";
    description->moduleFlags = ModuleDescription::kModuleFlags;
    return 1;
}

void* makeTestModule(TestFault fault, std::int32_t index, std::int32_t type, HostCallback callback,
                     HostValue hostValue) {
    // Only module index 0 exists, and an unknown instance type also gives nullptr.
    if (index != 0) return nullptr;
    if (type == static_cast<std::int32_t>(InstanceType::Dsp)) {
        auto* dsp = new (std::nothrow) TestDsp(callback, hostValue, fault);
        return dsp == nullptr ? nullptr : &dsp->record;
    }
    if (type == static_cast<std::int32_t>(InstanceType::Gui)) {
        // ThrowingGuiAllocation uses the throwing new, so a failed allocation raises
        // std::bad_alloc out of this call instead of returning nullptr.
        auto* gui = fault == TestFault::ThrowingGuiAllocation
                        ? new TestGui(callback, hostValue, fault)
                        : new (std::nothrow) TestGui(callback, hostValue, fault);
        // The host gets the GUI record obtained through InstanceAccess, not the TestGui itself.
        return gui == nullptr ? nullptr : &detail::InstanceAccess::record(*gui);
    }
    return nullptr;
}
