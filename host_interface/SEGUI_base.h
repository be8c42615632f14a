/// \file
/// The base of every GUI-side module instance, and the entry of its record.
#pragma once

#include <cassert>
#include <cstdint>

#include "GuiInstanceRecord.h"
#include "GuiPin.h"
#include "HostCallback.h"
#include "IntPair.h"

// Debug builds only: whether pinAt has bound the shared accessor and no
// operation has used it since. One flag per library, like the accessor.
namespace shared_pin_check {
inline constinit bool awaitingUse = false;

inline void noteBound() {
#ifndef NDEBUG
    awaitingUse = true;
#endif
}

// The binding will never be used: an operation threw (the dispatcher entry
// stopped it) between pinAt and the use.
inline void forgetBinding() {
#ifndef NDEBUG
    awaitingUse = false;
#endif
}

// An operation of `pin` is about to send its request; only the shared
// accessor's operations count. Defined below SEGUI_base.
inline void noteUsed(const GuiPin& pin);
}  // namespace shared_pin_check

/// Base of every GUI-side module instance. It embeds the record the host knows
/// the instance by, turns each host call on that record into one virtual
/// operation, and sends the instance's requests to the host. A module
/// overrides only the operations it reacts to, usually onGuiPinChanged; each
/// default does nothing (onGuiOpcode10 answers false). The host holds every
/// GUI pin's value: a module reads and writes pins through GuiPin accessors
/// (accessPin, or pinAt) and keeps none itself.
///
/// The record points back at the object, so an instance is never copied or
/// moved; it lives on the heap from makeModule until GUI opcode 1, which calls
/// onClose and then deletes it.
///
/// Threads: the host calls all GUI instances of one library from one thread
/// at a time (any thread may be that one), because they share state: the
/// accessor pinAt returns, one per library. Everything here runs on that
/// thread ("Thread: GUI" below), requests to the host are made from inside
/// the host's calls, and the host may call back in from inside a request (a
/// pin-changed notice from inside a write, for instance).
struct SEGUI_base {
    /// Stores the callback and fills the record (magic, version, dispatcher
    /// entry, hostValue, object; every other byte zero). Sends nothing.
    SEGUI_base(HostCallback hostCallback, HostValue hostValue);
    ///@{
    /// Not copied: the record points back at the object.
    SEGUI_base(const SEGUI_base&) = delete;
    SEGUI_base& operator=(const SEGUI_base&) = delete;
    ///@}

    // The virtual operations, in the order of the binary interface; each
    // says which GUI opcode calls it (GuiOpcode.h). Thread: GUI.

    /// GUI opcode 1, after onClose.
    virtual ~SEGUI_base() = default;
    /// The dispatcher entry: maps GUI opcodes 0 to 12 to the operations below
    /// and answers 0, except 1 for Close and onGuiOpcode10's answer as 0 or 1.
    virtual ResultWord dispatch(std::int32_t opcode, std::int32_t index, std::int32_t value,
                                void* pointer, float floatValue);
    /// GUI opcode 0: whether its index is 1.
    virtual void onGuiOpcode0(bool indexIsOne);
    /// GUI opcode 1, before the instance deletes itself.
    virtual void onClose();
    /// GUI opcode 2: index, pointer.
    virtual void onGuiOpcode2(std::int32_t index, void* pointer);
    ///@{
    /// GUI opcodes 3, 4 and 5: pointer, the float argument's 32 bits
    /// unconverted, and (index, value).
    virtual void onGuiOpcode3(void* pointer, std::uint32_t floatBits, IntPair indexAndValue);
    virtual void onGuiOpcode4(void* pointer, std::uint32_t floatBits, IntPair indexAndValue);
    virtual void onGuiOpcode5(void* pointer, std::uint32_t floatBits, IntPair indexAndValue);
    ///@}
    ///@{
    /// GUI opcodes 8 and 9: pointer.
    virtual void onGuiOpcode8(void* pointer);
    virtual void onGuiOpcode9(void* pointer);
    ///@}
    /// GUI opcode 10: the boolean the dispatcher answers.
    virtual bool onGuiOpcode10();
    ///@{
    /// GUI opcodes 11 and 12: index.
    virtual void onGuiOpcode11(std::int32_t index);
    virtual void onGuiOpcode12(std::int32_t index);
    ///@}
    /// GUI opcode 6: value, index, pointer, in this order.
    virtual void onGuiOpcode6(std::int32_t value, std::int32_t index, void* pointer);
    /// GUI opcode 7, the notice that the value of pin `pin.index()` has
    /// changed in the host: read what you need (the host holds the values)
    /// and write what follows. `pin` is an accessor of the notice's own, not
    /// the shared one, and lives until the call returns. The index is not
    /// checked: a notice may name a pin the module does not have.
    virtual void onGuiPinChanged(GuiPin& pin);

    ///@{
    /// Sends one request to the host (GuiHostOpcode) with this instance's
    /// record as the first argument, and answers the host's result. Without a
    /// callback it answers 0 and sends nothing. Thread: GUI.
    ResultWord callHost(std::int32_t opcode, std::int32_t index, std::int32_t value, void* pointer,
                        float floatValue) const {
        if (callback == nullptr) return 0;
        // The host is handed the record, never the object.
        return callback(const_cast<GuiInstanceRecord*>(&record), opcode, index, value, pointer,
                        floatValue);
    }
    ResultWord callHost(GuiHostOpcode opcode, std::int32_t index, std::int32_t value, void* pointer,
                        float floatValue) const {
        return callHost(toWord(opcode), index, value, pointer, floatValue);
    }
    ///@}

    /// Binds the library's one shared accessor to (index, this instance) and
    /// returns it. Thread: GUI; shares the accessor with every GUI instance
    /// of the library. It stays bound only until the next pinAt of any instance:
    /// use it at once, in the same expression, with one operation. An
    /// expression with two pinAt calls, such as
    ///     pinAt(a).writeInt(pinAt(b).readInt())
    /// writes to b, not a: the argument rebinds the accessor before the write
    /// runs. Debug builds stop there, with an assertion that the accessor was
    /// bound again before it was used. accessPin has no such trap.
    GuiPin& pinAt(std::int32_t index) {
        assert(!shared_pin_check::awaitingUse &&
               "pinAt: the shared accessor was bound again before it was used; use accessPin");
        sharedPin.bind(index, this);
        shared_pin_check::noteBound();
        return sharedPin;
    }

    /// An accessor of the caller's own for pin `index` of this instance, held
    /// by value: no other call, nested or not, can change the pin it names.
    /// Use it wherever an expression or a statement involves more than one pin:
    ///     accessPin(kOpen).writeInt(accessPin(kLevel).readInt() >= 3 ? 1 : 0);
    /// Valid as long as this instance is. Thread: GUI; shares nothing.
    GuiPin accessPin(std::int32_t index) {
        GuiPin pin;
        pin.bind(index, this);
        return pin;
    }

    ///@{
    /// Further host requests offered to module code, each with 0.0 as the
    /// float argument: host opcode 8 (index, value, pointer), 18 and 19
    /// (pointer; they answer the host's result) and 20 (pointer; true when
    /// the host answers non-zero). Thread: GUI.
    void sendHostOp8(std::int32_t index, std::int32_t value, void* pointer) const;
    ResultWord sendHostOp18(void* pointer) const;
    ResultWord sendHostOp19(void* pointer) const;
    bool queryHostOp20(void* pointer) const;
    ///@}

    /// \name The instance's state, for module code to read; the layer keeps it.
    ///@{
    HostCallback callback;     ///< the host's callback; null means "send nothing"
    GuiInstanceRecord record;  ///< the instance's handle on the host's side
    ///@}

    /// The library's one shared accessor that pinAt binds, constant-initialised
    /// to (0, no owner). Each plug-in has its own: nothing leaves a plug-in.
    static constinit inline GuiPin sharedPin;
};

inline void shared_pin_check::noteUsed([[maybe_unused]] const GuiPin& pin) {
#ifndef NDEBUG
    if (&pin == &SEGUI_base::sharedPin) awaitingUse = false;
#endif
}

// The accessor's integer and float operations sit on every notice's path, so
// they are defined here, where the compiler can inline them into the caller.
// A read gives the host a 4-byte cell preset to 0: a host that writes nothing
// yields 0 rather than whatever the stack held.
inline std::int32_t GuiPin::readInt() const {
    shared_pin_check::noteUsed(*this);
    std::int32_t cell = 0;
    owner_->callHost(GuiHostOpcode::ReadValue, index_, 0, &cell, 0.0f);
    return cell;
}

inline float GuiPin::readFloat() const {
    shared_pin_check::noteUsed(*this);
    float cell = 0.0f;
    owner_->callHost(GuiHostOpcode::ReadValue, index_, 0, &cell, 0.0f);
    return cell;
}

inline void GuiPin::writeInt(std::int32_t value) const {
    shared_pin_check::noteUsed(*this);
    owner_->callHost(GuiHostOpcode::WriteValue, index_, value, nullptr, 0.0f);
}

inline void GuiPin::writeFloat(float floatValue) const {
    shared_pin_check::noteUsed(*this);
    owner_->callHost(GuiHostOpcode::WriteValue, index_, 0, nullptr, floatValue);
}

/// The record's dispatcher entry: finds the instance through the record's
/// object word and answers with its dispatch. It checks nothing: the host
/// passes a record from makeModule that no GUI opcode 1 has ended. No exception
/// leaves it: an operation that throws answers 0 (Close still ends the
/// instance and answers 1), see ExceptionBarrier.h.
extern "C" ResultWord QK_CDECL guiDispatchEntry(GuiInstanceRecord* record, std::int32_t opcode,
                                                std::int32_t index, std::int32_t value,
                                                void* pointer, float floatValue);
