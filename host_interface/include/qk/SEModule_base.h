/// \file
/// The base of every DSP-side module instance.
#pragma once

#include <cstdint>

#include <qk/SEPin.h>
#include <qk/binary/DspEvent.h>
#include <qk/binary/DspInstanceRecord.h>
#include <qk/binary/HostCallback.h>
#include <qk/binary/PinDescription.h>
#include <qk/binary/RoutineRef.h>

namespace qk {

namespace detail {
struct InstanceAccess;   // the layer's entries (and its tests) reach the instance through it
struct InstanceFactory;  // makeModule's allocation of an instance (PluginAssembly.h)
}  // namespace detail

/// Base of every DSP-side module instance. It embeds the record the host knows
/// the instance by, turns each host call on that record into one virtual
/// operation, handles the events the host delivers, keeps the current process
/// routine, and builds the instance's DSP pins at open. A module overrides only
/// what it reacts to; every default is empty (or answers false) unless said.
/// A module whose DSP side only declares pins needs none of this: it uses
/// PinTableModule.
///
/// The record points back at the object, so an instance is never copied or
/// moved; it lives on the heap from makeModule until DSP opcode 1, which calls
/// onClose and then deletes it.
///
/// Threads: the host calls each instance through its record's entries on a
/// thread of its choosing, one call at a time per instance; different DSP
/// instances may run on different threads at once. Everything here runs on
/// the thread of the host's call that leads to it ("Thread: the instance's
/// caller" below) and touches only this instance, except where a comment
/// says what it shares. Requests to the host (callHost and all that use it)
/// are made from inside such a call, and the host may call back in.
class SEModule_base {
public:
    /// Stores the callback and fills the record (magic, version, hostValue,
    /// object, the three entries; every other byte zero). Sends nothing.
    SEModule_base(HostCallback hostCallback, HostValue hostValue);
    ///@{
    /// Not copied: the record points back at the object.
    SEModule_base(const SEModule_base&) = delete;
    SEModule_base& operator=(const SEModule_base&) = delete;
    ///@}
    /// DSP opcode 1, after onClose. The base's releases the pin array.
    virtual ~SEModule_base();

    /// \name What module code reads
    /// The instance's state, which the layer keeps. Thread: the instance's caller.
    ///@{
    /// 44100.0 until the host sets it (DSP opcode 2).
    virtual float getSampleRate();
    /// 1024 until the host sets it (DSP opcode 3).
    virtual std::int32_t getBlockSize();
    /// Pins 0 .. boundPinCount()-1 are bound (pinAt); 0 before open.
    std::int32_t boundPinCount() const { return boundPinCount_; }
    /// The current process routine (setProcessRoutine).
    RoutineRef getProcessRoutine() const;
    ///@}

    /// The instance that a record's object word names: the address the host
    /// hands to the event entry and to process routines. Thread: any; it
    /// only converts.
    static SEModule_base* fromObject(DspObject* object) {
        return reinterpret_cast<SEModule_base*>(object);
    }

protected:
    /// \name The operations module code overrides
    /// Each says what calls it; every default is empty (or answers false)
    /// unless said. Thread: the instance's caller.
    ///@{
    /// DSP opcode 0. The base's asks the host for the pin count (host opcode
    /// 14), allocates that many SEPin objects (none for a count of 0 or less,
    /// or when memory is short) and binds one to each described pin that is
    /// not served on the GUI side only (PinFlags::GuiSide without AlsoDsp);
    /// a last description with PinFlags::RepeatLast serves the pins the host
    /// counts beyond the table. An override calls it first.
    virtual void onOpen();
    /// DSP opcode 1, before the instance deletes itself.
    virtual void onClose();
    /// DSP opcode 2 (the float argument); the base's stores it.
    virtual void setSampleRate(float rate);
    /// DSP opcode 3 (the value argument); the base's stores it.
    virtual void setBlockSize(std::int32_t size);
    /// DSP opcode 6 (straight into the host's record, which keeps the words
    /// not written) and open (into a zeroed record): describe pin `index` and
    /// answer true, or answer false and write nothing when there is no such
    /// pin. Texts are static 8-bit constants.
    virtual bool describePin(std::int32_t index, PinDescription* description);
    /// DSP opcode 8; then onNotifyValue(index) when the index is above 0.
    virtual void onNotify();
    /// DSP opcode 8 with an index above 0: that index.
    virtual void onNotifyValue(std::int32_t value);
    /// DSP opcode 12: value, index and pointer, in this order.
    virtual void onCommand(std::int32_t value, std::int32_t index, void* pointer);
    /// A Values event: its stamp, value and the low 16 bits of shortValue.
    virtual void onValuesEvent(std::uint32_t stamp, std::uint32_t value, std::uint16_t shortValue);
    /// A pin's setStatus, after the status is stored (a PinStatus event).
    virtual void onPinStatusChanged(SEPin* pin);
    /// The event entry. The base's acts on the three DspEventType codes:
    /// PinStatus sets the status of pin `extra` when open bound it (others are
    /// ignored), Values calls onValuesEvent, CallRoutine runs the routine whose
    /// token is `extra` (scheduleRoutine); any other type is ignored.
    virtual void onEvent(DspEvent* event);
    /// The dispatcher entry: maps DSP opcodes to the operations above
    /// (DspOpcode.h) and answers 0, except 1 for Close, 1 or 0 for
    /// DescribePin, and the address of the library's RoutineRefInfo for
    /// GetRoutineInfo (shared by all DSP instances: see RoutineRef.h). An
    /// override hands what it does not handle to the base's.
    virtual ResultWord dispatch(std::int32_t opcode, std::int32_t index, std::int32_t value,
                                void* pointer, float floatValue);
    ///@}

    /// \name What module code calls
    /// Thread: the instance's caller; requests to the host are made from
    /// inside the host's calls, and the host may call back in.
    ///@{
    /// Sends one request to the host (DspHostOpcode) with this instance's
    /// record as the first argument, and answers the host's result. Without a
    /// callback it answers 0 and sends nothing.
    ResultWord callHost(DspHostOpcode opcode, std::int32_t index, std::int32_t value, void* pointer,
                        float floatValue) {
        return callHost(toWord(opcode), index, value, pointer, floatValue);
    }
    /// The same with the opcode as a number, for one DspHostOpcode does not name.
    ResultWord callHost(std::int32_t opcode, std::int32_t index, std::int32_t value, void* pointer,
                        float floatValue);
    /// Element `index` of the pin array that open built, unchecked: the index
    /// must be below boundPinCount().
    SEPin* pinAt(std::int32_t index);
    /// Clears the description, then asks describePin to fill it.
    bool fetchPinDescription(std::int32_t index, PinDescription* description);
    /// Installs another process routine (memberRoutine in MemberRoutine.h):
    /// the record's processEntry names it before host opcode 22 tells the
    /// host. Installing the routine already in place changes nothing and
    /// sends nothing.
    void setProcessRoutine(RoutineRef routine);
    /// Sends the host an event of these six words (reserved 0) with host
    /// opcode 19; the event lives only during the call. Answers the host's
    /// result.
    ResultWord sendEvent(std::uint32_t stamp, std::uint32_t type, std::uint32_t value,
                         std::uint32_t shortValue, std::uint32_t extra);
    /// Asks the host to run `routine` on this instance later: a CallRoutine
    /// event carrying the routine's token; the host delivers it back through
    /// the event entry. Only the code travels. Answers the host's result, or 0
    /// without sending when the routine cannot travel in 32 bits (64-bit
    /// builds only).
    ResultWord scheduleRoutine(std::uint32_t stamp, RoutineRef routine);
    ///@}

    /// \name Numbered operations
    /// Operations of the interface known by their number only. Thread: the
    /// instance's caller.
    ///@{
    /// Called by nothing in the layer.
    virtual void spareHook(std::uint32_t first, std::uint32_t second);
    /// Called by nothing in the layer.
    virtual bool spareQueryA(std::uint32_t word);
    /// Called by nothing in the layer.
    virtual bool spareQueryB(std::uint32_t word);
    /// Host opcode 3: the host's current position.
    ResultWord queryHostOp3();
    ///@}

private:
    friend struct detail::InstanceAccess;
    friend struct detail::InstanceFactory;
    friend class SEPin;  // a pin sends its requests and status through its owner

    // Releases the old pin array and allocates one of `count` empty pins;
    // answers how many pins are there to bind (0: none, the old array kept).
    std::int32_t replacePinArray(std::int32_t count);
    void bindPin(std::int32_t index, std::int32_t datatype, void* valuePointer);
    // The pin a pin-status event names, or null when no bound pin has that index.
    SEPin* boundPin(std::uint32_t index);

    HostCallback callback_;           // the host's callback; null means "send nothing"
    DspInstanceRecord record_;        // the instance's handle on the host's side
    float sampleRate_;                // 44100.0 until DSP opcode 2
    std::int32_t blockSize_;          // 1024 until DSP opcode 3
    SEPin* pins_;                     // the pin array open built, owned; null before
    RoutineRef processRoutine_;       // the current process routine
    std::int32_t boundPinCount_ = 0;  // pins 0 .. this-1 are bound; events for others are ignored
};

}  // namespace qk
