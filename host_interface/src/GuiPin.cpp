#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include <qk/GuiPin.h>
#include <qk/SEGUI_base.h>

namespace qk {

namespace {

// A text that cannot be had (a size no buffer can have, or memory that runs
// out) is refused as memory that cannot be had: std::bad_alloc, or, built
// without exceptions, the end of the process, as for every failed allocation
// there.
[[noreturn]] void refuseSize() {
#if __cpp_exceptions
    throw std::bad_alloc();
#else
    std::abort();
#endif
}

}  // namespace

std::string GuiPin::readText() const {
    SEGUI_base::markSharedPinUsed(*this);
    const ResultWord address = owner_->callHost(GuiHostOpcode::ReadText, index_, 0, nullptr, 0.0f);
    const auto* text = reinterpret_cast<const char*>(address);
    return text == nullptr ? std::string() : std::string(text);
}

void GuiPin::writeText(const std::string& text) const {
    SEGUI_base::markSharedPinUsed(*this);
    owner_->callHost(GuiHostOpcode::WriteText, index_, 0, const_cast<char*>(text.c_str()), 0.0f);
}

WideString GuiPin::readWideText() const {
    const std::optional<WideTextBuffer> text = readWideText(std::nothrow);
    if (!text) refuseSize();
    return WideString(text->view());
}

std::optional<WideTextBuffer> GuiPin::readWideText(std::nothrow_t) const {
    SEGUI_base::markSharedPinUsed(*this);
    // Index and owner are taken once: a notice the host delivers between the
    // two requests may rebind the shared accessor, but not this read.
    SEGUI_base* const owner = owner_;
    const std::int32_t index = index_;
    const ResultWord reported =
        owner->callHost(GuiHostOpcode::ReadWideText, index, 0, nullptr, 0.0f);
    if (reported < 0) return std::nullopt;  // an impossible size, refused before asking again
    const auto length = static_cast<std::int32_t>(std::min<ResultWord>(reported, INT32_MAX));
    if (length == 0) return WideTextBuffer();  // no room even for the terminator
    // Zero-filled, so units the host leaves unwritten read as the end of text.
    std::unique_ptr<WideChar[]> buffer(new (std::nothrow)
                                           WideChar[static_cast<std::size_t>(length)]());
    if (buffer == nullptr) return std::nullopt;
    owner->callHost(GuiHostOpcode::ReadWideText, index, length, buffer.get(), 0.0f);
    const WideChar* begin = buffer.get();
    const auto units =
        static_cast<std::size_t>(std::find(begin, begin + length, WideChar{0}) - begin);
    return WideTextBuffer(std::move(buffer), units);
}

}  // namespace qk
