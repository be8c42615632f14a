/// \file
/// Text and numbers written into a buffer of the caller's, with no C library
/// formatting: what a plug-in of the small runtime uses in place of snprintf.
#pragma once

#include <cstddef>
#include <string_view>

namespace qk {

/// Writes text, integers and numbers with a fixed count of decimals one after
/// the other into a character buffer that the caller owns, and keeps it
/// terminated. It needs neither the heap nor the C library's formatting
/// (snprintf and the rest of stdio read the C runtime's locale data, which a
/// DLL of the small runtime may not import), and writes the same text in the
/// DLL and the Linux builds: decimals with '.', no grouping, whatever the
/// process's locale.
///
/// When a piece does not fit, the writer is truncated(): a text is cut where
/// the buffer ends, a number is left out whole (never a part of its digits),
/// and every later piece is left out too, so that the buffer holds a start of
/// the whole text and never one with a piece missing from its middle.
///
/// \code
/// char label[32];
/// qk::TextWriter(label).text("Gain ").fixed(gain, 2).text(" dB");  // "Gain -3.50 dB"
/// \endcode
///
/// Thread: any; the writer and its buffer belong to the caller.
class TextWriter {
public:
    /// The most decimals fixed() writes; more are written as this many.
    static constexpr int kMaxDecimals = 17;

    /// A writer into `size` characters at `buffer`, its terminator included:
    /// at most `size - 1` characters of text. The buffer is made the empty
    /// text at once (when `size` is 0 nothing is ever written to it, and
    /// every piece is left out).
    TextWriter(char* buffer, std::size_t size) noexcept;

    /// A writer into a character array, its terminator included.
    template <std::size_t Size>
    explicit TextWriter(char (&buffer)[Size]) noexcept : TextWriter(buffer, Size) {}

    /// Appends `piece` as it is, cut where the buffer ends.
    TextWriter& text(std::string_view piece) noexcept;

    /// Appends `value` in decimal digits, with a '-' before a negative one.
    TextWriter& integer(long long value) noexcept;

    /// Appends `value` with `decimals` digits after the point ("-3.50" for
    /// -3.5 and 2; no point for 0 decimals), rounded to the nearest such
    /// number and, halfway between two, to the one whose last digit is even:
    /// exactly what printf's "%.*f" writes, for every finite double (the
    /// decimal digits of the binary value, not of its shortest text: 2.675,
    /// which is 2.67499999..., gives "2.67"). A negative value, and -0.0,
    /// keep their '-' when rounded to zero ("-0.00"), as printf's do.
    /// `decimals` below 0 are 0, above kMaxDecimals kMaxDecimals. Infinities
    /// are "inf" and "-inf", not-a-number "nan".
    TextWriter& fixed(double value, int decimals) noexcept;

    /// The text written so far (without the terminator); points into the
    /// buffer.
    std::string_view view() const noexcept { return std::string_view(buffer_, length_); }

    /// The buffer, terminated; "" for a buffer of no size.
    const char* c_str() const noexcept { return size_ == 0 ? "" : buffer_; }

    /// The characters written so far, without the terminator.
    std::size_t length() const noexcept { return length_; }

    /// Whether a piece was left out, or cut, for want of room.
    bool truncated() const noexcept { return truncated_; }

private:
    // Appends count characters; whole pieces go in entire or not at all.
    TextWriter& append(const char* characters, std::size_t count, bool whole) noexcept;

    char* buffer_;
    std::size_t size_;
    std::size_t length_ = 0;
    bool truncated_ = false;
};

}  // namespace qk
