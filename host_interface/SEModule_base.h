/// \file
/// The base of every DSP-side module instance, and the entries of its record.
#pragma once

#include <cstdint>

#include "DspEvent.h"
#include "DspInstanceRecord.h"
#include "HostCallback.h"
#include "PinDescription.h"
#include "RoutineRef.h"
#include "SEPin.h"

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

    // The virtual operations, in the order of the binary interface. Each
    // says what calls it. Thread: the instance's caller.

    /// DSP opcode 1, after onClose. The base's releases the pin array.
    virtual ~SEModule_base();
    /// A pin's setStatus, after the status is stored (a PinStatus event).
    virtual void onPinStatusChanged(SEPin* pin);
    /// The event entry. The base's acts on the three DspEventType codes:
    /// PinStatus sets the status of pin `extra` when open bound it (others are
    /// ignored), Values calls onValuesEvent, CallRoutine runs the routine whose
    /// token is `extra` (scheduleRoutine); any other type is ignored.
    virtual void onEvent(DspEvent* event);
    /// The dispatcher entry: maps DSP opcodes to the operations below
    /// (DspOpcode.h) and answers 0, except 1 for Close, 1 or 0 for
    /// DescribePin, and the address of the library's RoutineRefInfo for
    /// GetRoutineInfo (shared by all DSP instances: see RoutineRef.h).
    virtual ResultWord dispatch(std::int32_t opcode, std::int32_t index, std::int32_t value,
                                void* pointer, float floatValue);
    /// DSP opcode 0. The base's asks the host for the pin count (host opcode
    /// 14), allocates that many SEPin objects (none for a count of 0 or less,
    /// or when memory is short) and binds one to each described pin that is
    /// not served on the GUI side only (PinFlags::GuiSide without AlsoDsp);
    /// a last description with PinFlags::RepeatLast serves the pins the host
    /// counts beyond the table. An override calls it first.
    virtual void onOpen();
    /// DSP opcode 1, before the instance deletes itself.
    virtual void onClose();
    /// Called by nothing in the layer.
    virtual void spareHook(std::uint32_t first, std::uint32_t second);
    /// DSP opcode 2 (the float argument); the base's stores it.
    virtual void setSampleRate(float rate);
    /// DSP opcode 3 (the value argument); the base's stores it.
    virtual void setBlockSize(std::int32_t size);
    ///@{
    /// For module code: 44100.0 and 1024 until the host sets them.
    virtual float getSampleRate();
    virtual std::int32_t getBlockSize();
    ///@}
    /// DSP opcode 6 (straight into the host's record, which keeps the words
    /// not written) and open (into a zeroed record): describe pin `index` and
    /// answer true, or answer false and write nothing when there is no such
    /// pin. Texts are static 8-bit constants.
    virtual bool describePin(std::int32_t index, PinDescription* description);
    ///@{
    /// Called by nothing in the layer.
    virtual bool spareQueryA(std::uint32_t word);
    virtual bool spareQueryB(std::uint32_t word);
    ///@}
    ///@{
    /// DSP opcode 8; then onNotifyValue(index) when the index is above 0.
    virtual void onNotify();
    virtual void onNotifyValue(std::int32_t value);
    ///@}
    /// A Values event: its stamp, value and the low 16 bits of shortValue.
    virtual void onValuesEvent(std::uint32_t stamp, std::uint32_t value, std::uint16_t shortValue);
    /// DSP opcode 12: value, index and pointer, in this order.
    virtual void onCommand(std::int32_t value, std::int32_t index, void* pointer);

    ///@{
    /// Sends one request to the host (DspHostOpcode) with this instance's
    /// record as the first argument, and answers the host's result. Without a
    /// callback it answers 0 and sends nothing. Thread: the instance's caller.
    ResultWord callHost(std::int32_t opcode, std::int32_t index, std::int32_t value, void* pointer,
                        float floatValue);
    ResultWord callHost(DspHostOpcode opcode, std::int32_t index, std::int32_t value, void* pointer,
                        float floatValue) {
        return callHost(toWord(opcode), index, value, pointer, floatValue);
    }
    ///@}
    /// Host opcode 3: the host's current position. Thread: the instance's caller.
    ResultWord queryHostOp3();

    /// Element `index` of the pin array that open built, unchecked: the index
    /// must be below the number of pins bound (boundPinCount).
    SEPin* pinAt(std::int32_t index);
    /// Clears the description, then asks describePin to fill it.
    bool fetchPinDescription(std::int32_t index, PinDescription* description);

    /// Installs another process routine (memberRoutine in MemberRoutine.h):
    /// the record's processEntry names it before host opcode 22 tells the
    /// host. Installing the routine already in place changes nothing and
    /// sends nothing. Thread: the instance's caller.
    void setProcessRoutine(RoutineRef routine);
    /// The current process routine (processRoutine). Thread: the instance's caller.
    RoutineRef getProcessRoutine() const;
    /// Sends the host an event of these six words (reserved 0) with host
    /// opcode 19; the event lives only during the call. Answers the host's
    /// result. Thread: the instance's caller.
    ResultWord sendEvent(std::uint32_t stamp, std::uint32_t type, std::uint32_t value,
                         std::uint32_t shortValue, std::uint32_t extra);
    /// Asks the host to run `routine` on this instance later: a CallRoutine
    /// event carrying the routine's token; the host delivers it back through
    /// the event entry. Only the code travels. Answers the host's result, or 0
    /// without sending when the routine cannot travel in 32 bits (64-bit
    /// builds only, RoutineToken.h). Thread: the instance's caller.
    ResultWord scheduleRoutine(std::uint32_t stamp, RoutineRef routine);

    /// \name The instance's state, for module code to read; the layer keeps it.
    ///@{
    HostCallback callback;      ///< the host's callback; null means "send nothing"
    DspInstanceRecord record;   ///< the instance's handle on the host's side
    float sampleRate;           ///< 44100.0 until DSP opcode 2
    std::int32_t blockSize;     ///< 1024 until DSP opcode 3
    SEPin* pins;                ///< the pin array open built, owned; null before
    RoutineRef processRoutine;  ///< the current process routine
    /// Pins 0 .. boundPinCount-1 are bound; events for others are ignored.
    std::int32_t boundPinCount = 0;
    ///@}

private:
    // Releases the old pin array and allocates one of `count` empty pins;
    // answers how many pins are there to bind (0: none, the old array kept).
    std::int32_t replacePinArray(std::int32_t count);
    void bindPin(std::int32_t index, std::int32_t datatype, void* valuePointer);
    // The pin a pin-status event names, or null when no bound pin has that index.
    SEPin* boundPin(std::uint32_t index);
};

///@{
/// The record's entries. The dispatcher finds the instance through the record's
/// object word; the event entry is handed the object itself (a null event is
/// ignored). Neither checks its record or object: the host passes what
/// makeModule gave it, before DSP opcode 1. Neither lets an exception out: the
/// dispatcher answers 0 for an operation that throws (Close still ends the
/// instance and answers 1), the event entry returns (ExceptionBarrier.h).
/// Thread: the host's, as described for SEModule_base.
extern "C" ResultWord QK_CDECL dspDispatchEntry(DspInstanceRecord* record, std::int32_t opcode,
                                                std::int32_t index, std::int32_t value,
                                                void* pointer, float floatValue);
extern "C" void QK_CDECL dspEventEntry(SEModule_base* object, DspEvent* event);
///@}
/// The process routine of every instance until module code installs another:
/// it ignores whatever the host passes. Thread: the host's.
extern "C" void QK_CDECL defaultProcess(SEModule_base* object);
