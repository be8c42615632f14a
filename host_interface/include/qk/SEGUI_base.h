/// \file
/// The base of every GUI-side module instance.
#pragma once

#include <cassert>
#include <cstdint>

#include <qk/GuiPin.h>
#include <qk/IntPair.h>
#include <qk/binary/GuiInstanceRecord.h>
#include <qk/binary/HostCallback.h>

namespace qk {

namespace detail {
struct InstanceAccess;   // the layer's entries (and its tests) reach the instance through it
struct InstanceFactory;  // makeModule's allocation of an instance (PluginAssembly.h)
}  // namespace detail

/// Base of every GUI-side module instance. It embeds the record the host knows
/// the instance by, turns each host call on that record into one virtual
/// operation, and sends the instance's requests to the host. A module
/// overrides only the operations it reacts to, usually onGuiPinChanged; each
/// default does nothing (onGuiOpcode10 answers false). The host holds every
/// GUI pin's value: a module reads and writes pins through GuiPin accessors
/// (accessPin, or pinAt) and keeps no copy of them. State of its own (a
/// count, the last value it saw of a pin) goes into members of the derived
/// class, one set per instance; a static member or a global is shared by
/// every instance of the library.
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
class SEGUI_base {
public:
    /// Stores the callback and fills the record (magic, version, dispatcher
    /// entry, hostValue, object; every other byte zero). Sends nothing.
    SEGUI_base(HostCallback hostCallback, HostValue hostValue);
    ///@{
    /// Not copied: the record points back at the object.
    SEGUI_base(const SEGUI_base&) = delete;
    SEGUI_base& operator=(const SEGUI_base&) = delete;
    ///@}
    /// GUI opcode 1, after onClose.
    virtual ~SEGUI_base() = default;

protected:
    /// \name The operations module code overrides
    /// Each says which GUI opcode calls it (GuiOpcode.h); each default does
    /// nothing. Thread: GUI.
    ///@{
    /// GUI opcode 7, the notice that the value of pin `pin.index()` has
    /// changed in the host: read what you need (the host holds the values)
    /// and write what follows. `pin` is an accessor of the notice's own, not
    /// the shared one, and lives until the call returns. The index is not
    /// checked: a notice may name a pin the module does not have.
    virtual void onGuiPinChanged(GuiPin& pin);
    /// GUI opcode 1, before the instance deletes itself.
    virtual void onClose();
    /// The dispatcher entry: maps GUI opcodes 0 to 12 to the operations of
    /// this class and answers 0, except 1 for Close and onGuiOpcode10's
    /// answer as 0 or 1. An override hands what it does not handle to the
    /// base's.
    virtual ResultWord dispatch(std::int32_t opcode, std::int32_t index, std::int32_t value,
                                void* pointer, float floatValue);
    ///@}

    /// \name What module code calls
    /// Thread: GUI; requests to the host are made from inside the host's
    /// calls, and the host may call back in.
    ///@{
    /// Sends one request to the host (GuiHostOpcode) with this instance's
    /// record as the first argument, and answers the host's result. Without a
    /// callback it answers 0 and sends nothing.
    ResultWord callHost(GuiHostOpcode opcode, std::int32_t index, std::int32_t value, void* pointer,
                        float floatValue) const {
        return callHost(toWord(opcode), index, value, pointer, floatValue);
    }
    /// The same with the opcode as a number, for one GuiHostOpcode does not name.
    ResultWord callHost(std::int32_t opcode, std::int32_t index, std::int32_t value, void* pointer,
                        float floatValue) const {
        if (callback_ == nullptr) return 0;
        // The host is handed the record, never the object.
        return callback_(const_cast<GuiInstanceRecord*>(&record_), opcode, index, value, pointer,
                         floatValue);
    }

    /// An accessor of the caller's own for pin `index` of this instance, held
    /// by value: no other call, nested or not, can change the pin it names.
    /// Use it wherever an expression or a statement involves more than one pin:
    ///     accessPin(kOpen).writeInt(accessPin(kLevel).readInt() >= 3 ? 1 : 0);
    /// Valid as long as this instance is. Shares nothing.
    GuiPin accessPin(std::int32_t index) {
        GuiPin pin;
        pin.bind(index, this);
        return pin;
    }

    /// Binds the library's one shared accessor to (index, this instance) and
    /// returns it. Shares the accessor with every GUI instance of the
    /// library. It stays bound only until the next pinAt of any instance:
    /// use it at once, in the same expression, with one operation. An
    /// expression with two pinAt calls, such as
    ///     pinAt(a).writeInt(pinAt(b).readInt())
    /// writes to b, not a: the argument rebinds the accessor before the write
    /// runs. Debug builds stop there, with an assertion that the accessor was
    /// bound again before it was used. accessPin has no such trap.
    GuiPin& pinAt(std::int32_t index) {
        assert(!sharedPinAwaitingUse_ &&
               "pinAt: the shared accessor was bound again before it was used; use accessPin");
        sharedPin_.bind(index, this);
        noteSharedPinBound();
        return sharedPin_;
    }
    ///@}

    /// \name Numbered operations
    /// Operations of the interface known by their number only. The
    /// notifications default to nothing (onGuiOpcode10 answers false); the
    /// requests send their host opcode with 0.0 as the float argument.
    /// Thread: GUI.
    ///@{
    /// GUI opcode 0: whether its index is 1.
    virtual void onGuiOpcode0(bool indexIsOne);
    /// GUI opcode 2: index, pointer.
    virtual void onGuiOpcode2(std::int32_t index, void* pointer);
    /// GUI opcode 3: pointer, the float argument's 32 bits unconverted, and
    /// (index, value).
    virtual void onGuiOpcode3(void* pointer, std::uint32_t floatBits, IntPair indexAndValue);
    /// GUI opcode 4, with the arguments of opcode 3.
    virtual void onGuiOpcode4(void* pointer, std::uint32_t floatBits, IntPair indexAndValue);
    /// GUI opcode 5, with the arguments of opcode 3.
    virtual void onGuiOpcode5(void* pointer, std::uint32_t floatBits, IntPair indexAndValue);
    /// GUI opcode 6: value, index, pointer, in this order.
    virtual void onGuiOpcode6(std::int32_t value, std::int32_t index, void* pointer);
    /// GUI opcode 8: pointer.
    virtual void onGuiOpcode8(void* pointer);
    /// GUI opcode 9: pointer.
    virtual void onGuiOpcode9(void* pointer);
    /// GUI opcode 10: the boolean the dispatcher answers.
    virtual bool onGuiOpcode10();
    /// GUI opcode 11: index.
    virtual void onGuiOpcode11(std::int32_t index);
    /// GUI opcode 12: index.
    virtual void onGuiOpcode12(std::int32_t index);
    /// Host opcode 8: index, value, pointer.
    void sendHostOp8(std::int32_t index, std::int32_t value, void* pointer) const;
    /// Host opcode 18: pointer; answers the host's result.
    ResultWord sendHostOp18(void* pointer) const;
    /// Host opcode 19: pointer; answers the host's result.
    ResultWord sendHostOp19(void* pointer) const;
    /// Host opcode 20: pointer; true when the host answers non-zero.
    bool queryHostOp20(void* pointer) const;
    ///@}

private:
    friend struct detail::InstanceAccess;
    friend struct detail::InstanceFactory;
    friend class GuiPin;  // an accessor sends its requests through its owner

    // Debug builds only: whether pinAt has bound the shared accessor and no
    // operation has used it since. One flag per library, like the accessor.
    static void noteSharedPinBound() {
#ifndef NDEBUG
        sharedPinAwaitingUse_ = true;
#endif
    }
    // An operation of `pin` is about to send its request; only the shared
    // accessor's operations count. Compiled in the caller's build: the inline
    // reads and writes below.
    static void noteSharedPinUsed([[maybe_unused]] const GuiPin& pin) {
#ifndef NDEBUG
        markSharedPinUsed(pin);
#endif
    }
    // The same in every build: the accessor's out-of-line operations (the
    // text reads and writes) come from the layer's library, built without
    // assertions, and still clear the flag for a module built with them.
    static void markSharedPinUsed(const GuiPin& pin) {
        if (&pin == &sharedPin_) sharedPinAwaitingUse_ = false;
    }
    // The binding will never be used: an operation threw (the dispatcher
    // entry stopped it) between pinAt and the use. In every build, as
    // markSharedPinUsed: the dispatcher entry is the library's.
    static void forgetSharedPinBinding() {
        sharedPinAwaitingUse_ = false;
    }

    HostCallback callback_;     // the host's callback; null means "send nothing"
    GuiInstanceRecord record_;  // the instance's handle on the host's side

    // The library's one shared accessor that pinAt binds, constant-initialised
    // to (0, no owner). Each plug-in has its own: nothing leaves a plug-in.
    static constinit inline GuiPin sharedPin_;
    static constinit inline bool sharedPinAwaitingUse_ = false;  // see noteSharedPinBound
};

// The accessor's integer and float operations sit on every notice's path, so
// they are defined here, where the compiler can inline them into the caller.
// A read gives the host a 4-byte cell preset to 0: a host that writes nothing
// yields 0 rather than whatever the stack held.
inline std::int32_t GuiPin::readInt() const {
    SEGUI_base::noteSharedPinUsed(*this);
    std::int32_t cell = 0;
    owner_->callHost(GuiHostOpcode::ReadValue, index_, 0, &cell, 0.0f);
    return cell;
}

inline float GuiPin::readFloat() const {
    SEGUI_base::noteSharedPinUsed(*this);
    float cell = 0.0f;
    owner_->callHost(GuiHostOpcode::ReadValue, index_, 0, &cell, 0.0f);
    return cell;
}

inline void GuiPin::writeInt(std::int32_t value) const {
    SEGUI_base::noteSharedPinUsed(*this);
    owner_->callHost(GuiHostOpcode::WriteValue, index_, value, nullptr, 0.0f);
}

inline void GuiPin::writeFloat(float floatValue) const {
    SEGUI_base::noteSharedPinUsed(*this);
    owner_->callHost(GuiHostOpcode::WriteValue, index_, 0, nullptr, floatValue);
}

}  // namespace qk
