#include <bit>
#include <cstdint>

#include <qk/TextWriter.h>

namespace qk {

namespace {

// A double's exact value times a power of ten is a whole number of at most
// 53 + 57 (10^17) bits shifted left by up to 971 bits: 1081 bits, held in
// 32-bit limbs, least significant first.
constexpr int kLimbs = 35;
constexpr int kLimbBits = 32;
// Its decimal digits (326 at most, 17 of them after the point), a sign and
// the point.
constexpr int kMaxNumberCharacters = kLimbs * 10 + 2;

struct WholeNumber {
    std::uint32_t limbs[kLimbs] = {};

    void multiplyBy(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs) {
            carry += std::uint64_t{limb} * factor;
            limb = static_cast<std::uint32_t>(carry);
            carry >>= kLimbBits;
        }
    }

    // Divides by divisor in place, answering the remainder.
    std::uint32_t divideBy(std::uint32_t divisor) {
        std::uint64_t remainder = 0;
        for (int i = kLimbs - 1; i >= 0; --i) {
            const std::uint64_t part = (remainder << kLimbBits) | limbs[i];
            limbs[i] = static_cast<std::uint32_t>(part / divisor);
            remainder = part % divisor;
        }
        return static_cast<std::uint32_t>(remainder);
    }

    bool isZero() const {
        for (const std::uint32_t limb : limbs) {
            if (limb != 0) return false;
        }
        return true;
    }

    bool bit(int index) const {
        return index < kLimbs * kLimbBits &&
               ((limbs[index / kLimbBits] >> (index % kLimbBits)) & 1U) != 0;
    }

    // Whether any bit below index is set.
    bool anyBelow(int index) const {
        for (int i = 0; i < kLimbs && i * kLimbBits < index; ++i) {
            const int bits = index - i * kLimbBits;
            const std::uint32_t mask = bits >= kLimbBits ? ~0U : (1U << bits) - 1U;
            if ((limbs[i] & mask) != 0) return true;
        }
        return false;
    }

    // Shifts left by count bits; the value fits by construction.
    void shiftLeft(int count) {
        const int whole = count / kLimbBits;
        const int part = count % kLimbBits;
        for (int i = kLimbs - 1; i >= 0; --i) {
            const int from = i - whole;
            std::uint32_t limb = from >= 0 ? limbs[from] << part : 0U;
            if (part != 0 && from >= 1) limb |= limbs[from - 1] >> (kLimbBits - part);
            limbs[i] = limb;
        }
    }

    // Shifts right by count bits, rounding half to even.
    void shiftRightRounded(int count) {
        const bool half = bit(count - 1);
        const bool rest = anyBelow(count - 1);
        const int whole = count / kLimbBits;
        const int part = count % kLimbBits;
        for (int i = 0; i < kLimbs; ++i) {
            const int from = i + whole;
            std::uint32_t limb = from < kLimbs ? limbs[from] >> part : 0U;
            if (part != 0 && from + 1 < kLimbs) limb |= limbs[from + 1] << (kLimbBits - part);
            limbs[i] = limb;
        }
        if (half && (rest || (limbs[0] & 1U) != 0)) addOne();
    }

    void addOne() {
        for (std::uint32_t& limb : limbs) {
            if (++limb != 0) return;
        }
    }
};

}  // namespace

TextWriter::TextWriter(char* buffer, std::size_t size) noexcept : buffer_(buffer), size_(size) {
    if (size_ != 0) buffer_[0] = '\0';
}

TextWriter& TextWriter::append(const char* characters, std::size_t count, bool whole) noexcept {
    if (truncated_) return *this;
    const std::size_t room = size_ == 0 ? 0 : size_ - 1 - length_;
    if (count > room) {
        truncated_ = true;
        if (whole) return *this;
        count = room;
    }
    for (std::size_t i = 0; i < count; ++i) buffer_[length_ + i] = characters[i];
    length_ += count;
    if (size_ != 0) buffer_[length_] = '\0';
    return *this;
}

TextWriter& TextWriter::text(std::string_view piece) noexcept {
    return append(piece.data(), piece.size(), false);
}

TextWriter& TextWriter::integer(long long value) noexcept {
    // The magnitude as unsigned, so that the most negative value has one.
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    char digits[24];
    int at = sizeof digits;
    do {
        digits[--at] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[--at] = '-';
    return append(digits + at, sizeof digits - static_cast<std::size_t>(at), true);
}

TextWriter& TextWriter::fixed(double value, int decimals) noexcept {
    if (decimals < 0) decimals = 0;
    if (decimals > kMaxDecimals) decimals = kMaxDecimals;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const auto exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (exponent == 0x7FF) {
        const std::string_view name = fraction != 0 ? "nan" : negative ? "-inf" : "inf";
        return append(name.data(), name.size(), true);
    }
    // value = mantissa * 2^shift, exactly; the number written is
    // mantissa * 10^decimals * 2^shift, rounded to a whole number.
    const std::uint64_t mantissa = exponent != 0 ? fraction | (std::uint64_t{1} << 52) : fraction;
    const int shift = exponent != 0 ? exponent - 1075 : -1074;
    WholeNumber number;
    number.limbs[0] = static_cast<std::uint32_t>(mantissa);
    number.limbs[1] = static_cast<std::uint32_t>(mantissa >> kLimbBits);
    for (int i = 0; i < decimals; ++i) number.multiplyBy(10);
    if (shift > 0) number.shiftLeft(shift);
    if (shift < 0) number.shiftRightRounded(-shift);

    // The digits from the last, at least one before the point.
    char written[kMaxNumberCharacters];
    int at = kMaxNumberCharacters;
    int digits = 0;
    while (!number.isZero() || digits <= decimals) {
        if (digits == decimals && decimals != 0) written[--at] = '.';
        written[--at] = static_cast<char>('0' + number.divideBy(10));
        ++digits;
    }
    if (negative) written[--at] = '-';
    return append(written + at, static_cast<std::size_t>(kMaxNumberCharacters - at), true);
}

}  // namespace qk
