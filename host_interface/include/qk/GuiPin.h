/// \file
/// The accessor for one GUI pin of one instance.
#pragma once

#include <cstdint>
#include <new>
#include <optional>
#include <string>

#include <qk/WideText.h>

namespace qk {

class SEGUI_base;

/// Accessor for one GUI pin of one instance: the host holds every GUI pin's
/// value, and each operation here turns into one or two host requests by pin
/// index (GuiHostOpcode), sent through the owner's callHost. A plain value of
/// two fields, set with bind; copying it copies both. Module code gets one
/// from its SEGUI_base: accessPin(index) gives one of its own, which nothing
/// else can redirect; pinAt(index) binds and returns the library's one
/// shared accessor, to be used at once with one operation.
///
/// Each operation takes the index and owner when it sends its request; a
/// nested call of the host into the library cannot change a request already
/// sent. Integer and float reads and all writes allocate nothing.
/// Thread: GUI (SEGUI_base.h), the owner's.
class GuiPin {
public:
    /// Bound to pin 0 of no instance: bind it before any operation.
    constexpr GuiPin() = default;

    /// Names pin `index` of the instance `owner`; sends nothing.
    void bind(std::int32_t index, SEGUI_base* owner) {
        index_ = index;
        owner_ = owner;
    }
    /// The pin's index in the module's pin table.
    std::int32_t index() const { return index_; }
    /// The instance whose callHost the requests use.
    SEGUI_base* owner() const { return owner_; }

    ///@{
    /// Integer and float pins (lists and booleans are integers: a list pin's
    /// value is its selected item's value, a boolean's 0 or 1). Reads send
    /// host opcode 14 with a 4-byte cell and answer what the host wrote there
    /// (0 when it writes nothing); writes send host opcode 15, an integer in
    /// the value argument, a float in the float argument. Defined inline with
    /// SEGUI_base.
    std::int32_t readInt() const;
    float readFloat() const;
    void writeInt(std::int32_t value) const;
    void writeFloat(float floatValue) const;
    ///@}

    ///@{
    /// 8-bit text: readText (host opcode 7) answers a copy of the host's text
    /// (empty when the host gives none); writeText (host opcode 6) hands the
    /// host the text for the duration of the request. The text reads copy what
    /// the host gives, so they allocate: when memory runs out they raise
    /// std::bad_alloc, and in a plug-in built without exceptions
    /// (RUNTIME NO_EXCEPTIONS) the process ends instead.
    std::string readText() const;
    void writeText(const std::string& text) const;
    ///@}

    /// 16-bit text: the host first reports the length n (terminator included),
    /// then fills a buffer of n units. A negative n throws std::bad_alloc
    /// before the second request; n = 0 gives an empty text.
    WideString readWideText() const;
    /// The same without exceptions, for plug-ins built without them: the text
    /// in a buffer allocated with new (std::nothrow), or none when the memory
    /// cannot be had or the host reports a negative length (no second request
    /// then). The caller checks.
    [[nodiscard]] std::optional<WideTextBuffer> readWideText(std::nothrow_t) const;

private:
    std::int32_t index_ = 0;       // the pin's index in the module's pin table
    SEGUI_base* owner_ = nullptr;  // the instance whose callHost the requests use
};

}  // namespace qk
