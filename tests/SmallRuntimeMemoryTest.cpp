#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

// The small runtime's memory and string functions
// (host_interface/src/SmallRuntimeMemory.cpp), which a DLL built without
// exceptions calls in place of the C library's: the same source, compiled for
// this test with the DLL's options and each function renamed
// (tests/CMakeLists.txt), so that these calls reach it and not the C
// library. Each is held to the C library's contract, which the compiler
// assumes of every call it makes itself (an object's copy, a vector's
// insert): overlaps both ways for memmove, sizes of zero, odd addresses and
// lengths, and bytes compared and searched as unsigned char.
extern "C" {
void* qk_small_runtime_memcpy(void* to, const void* from, std::size_t size);
void* qk_small_runtime_memmove(void* to, const void* from, std::size_t size);
void* qk_small_runtime_memset(void* to, int value, std::size_t size);
int qk_small_runtime_memcmp(const void* left, const void* right, std::size_t size);
void* qk_small_runtime_memchr(const void* block, int value, std::size_t size);
std::size_t qk_small_runtime_strlen(const char* text);
}

namespace {

constexpr std::size_t kBufferSize = 64;
using Buffer = std::array<unsigned char, kBufferSize>;

// Every byte different, half of them above 127: a byte taken from the wrong
// place, or one not written or written twice, shows.
Buffer numbered() {
    Buffer buffer{};
    for (std::size_t i = 0; i < kBufferSize; ++i)
        buffer[i] = static_cast<unsigned char>(0x81 + 7 * i);
    return buffer;
}

// Odd and even lengths, zero, one, and lengths past a word or two (in case
// the code copies a word at a time).
constexpr std::size_t kSizes[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 13, 16, 17, 31, 32};
// Every start within two words of a buffer's start, odd ones included.
constexpr std::size_t kStarts = 16;

std::string where(std::size_t from, std::size_t to, std::size_t size) {
    return "from byte " + std::to_string(from) + " to byte " + std::to_string(to) + ", " +
           std::to_string(size) + " bytes";
}

TEST(SmallRuntimeMemory, MemmoveCopiesAsIfThroughABufferOfItsOwn) {
    // Every pair of starts in one buffer: the destination after the source
    // (the copy must run from the end), before it (from the start), the
    // same, and apart; each at every length that fits.
    for (std::size_t from = 0; from < kStarts; ++from) {
        for (std::size_t to = 0; to < kStarts; ++to) {
            for (const std::size_t size : kSizes) {
                Buffer buffer = numbered();
                Buffer expected = numbered();
                const Buffer source = numbered();
                std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(from), size,
                            expected.begin() + static_cast<std::ptrdiff_t>(to));
                void* result =
                    qk_small_runtime_memmove(buffer.data() + to, buffer.data() + from, size);
                EXPECT_EQ(result, buffer.data() + to) << where(from, to, size);
                if (buffer != expected) {
                    ADD_FAILURE() << "memmove " << where(from, to, size) << " left other bytes";
                    return;  // the first case that fails says enough
                }
            }
        }
    }
}

TEST(SmallRuntimeMemory, MemcpyCopiesTheBytesAndNothingAround) {
    for (std::size_t from = 0; from < kStarts; ++from) {
        for (std::size_t to = 0; to < kStarts; ++to) {
            for (const std::size_t size : kSizes) {
                const Buffer source = numbered();
                Buffer buffer{};
                Buffer expected{};
                std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(from), size,
                            expected.begin() + static_cast<std::ptrdiff_t>(to));
                void* result =
                    qk_small_runtime_memcpy(buffer.data() + to, source.data() + from, size);
                EXPECT_EQ(result, buffer.data() + to) << where(from, to, size);
                if (buffer != expected) {
                    ADD_FAILURE() << "memcpy " << where(from, to, size) << " left other bytes";
                    return;
                }
            }
        }
    }
}

TEST(SmallRuntimeMemory, MemsetWritesTheValueAsAnUnsignedCharAndNothingAround) {
    struct ValueCase {
        int value;
        unsigned char written;
    };
    const ValueCase values[] = {{0, 0x00},  {0x5a, 0x5a}, {0xff, 0xff},
                                {-1, 0xff}, {-128, 0x80}, {0x1ab, 0xab}};
    for (const ValueCase& v : values) {
        for (std::size_t to = 0; to < kStarts; ++to) {
            for (const std::size_t size : kSizes) {
                Buffer buffer = numbered();
                Buffer expected = numbered();
                std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(to), size, v.written);
                void* result = qk_small_runtime_memset(buffer.data() + to, v.value, size);
                EXPECT_EQ(result, buffer.data() + to);
                if (buffer != expected) {
                    ADD_FAILURE() << "memset of " << v.value << " at byte " << to << ", " << size
                                  << " bytes, left other bytes";
                    return;
                }
            }
        }
    }
}

int sign(int value) {
    return (value > 0) - (value < 0);
}

struct CompareCase {
    const char* name;
    std::array<unsigned char, 5> left;
    std::array<unsigned char, 5> right;
    std::size_t size;
    int sign;  // of the answer: memcmp promises no more
};

TEST(SmallRuntimeMemory, MemcmpAnswersByTheFirstDifferenceAsUnsignedBytes) {
    const CompareCase cases[] = {
        {"equal", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, 5, 0},
        {"no bytes, though they differ", {1}, {2}, 0, 0},
        {"a difference past the size", {1, 2, 3, 4, 5}, {1, 2, 3, 9, 5}, 3, 0},
        {"a difference at the last byte", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 6}, 5, -1},
        {"the first difference decides, not a later one", {1, 9, 0, 0, 0}, {1, 2, 9, 9, 9}, 5, 1},
        {"above 127 is greater, not negative", {0x80}, {0x7f}, 1, 1},
        {"0xff is the greatest byte", {0x01}, {0xff}, 1, -1},
        {"an odd length", {7, 7, 7}, {7, 7, 8}, 3, -1},
    };
    for (const CompareCase& c : cases) {
        EXPECT_EQ(sign(qk_small_runtime_memcmp(c.left.data(), c.right.data(), c.size)), c.sign)
            << c.name;
        EXPECT_EQ(sign(qk_small_runtime_memcmp(c.right.data(), c.left.data(), c.size)), -c.sign)
            << c.name << ", the other way round";
    }
    // At every odd and even start, every length: equal ranges answer 0.
    const Buffer left = numbered();
    const Buffer right = numbered();
    for (std::size_t at = 0; at < kStarts; ++at) {
        for (const std::size_t size : kSizes) {
            EXPECT_EQ(qk_small_runtime_memcmp(left.data() + at, right.data() + at, size), 0)
                << "at byte " << at << ", " << size << " bytes";
        }
    }
}

struct SearchCase {
    const char* name;
    int value;
    std::size_t size;
    std::ptrdiff_t found;  // the byte's offset, or -1 for none
};

TEST(SmallRuntimeMemory, MemchrFindsTheFirstMatchWithinTheSize) {
    const std::array<unsigned char, 8> block{0x10, 0x61, 0xff, 0x61, 0x00, 0x80, 0x10, 0x7f};
    const SearchCase cases[] = {
        {"the first byte", 0x10, 8, 0},
        {"the first of two matches", 0x61, 8, 1},
        {"above 127", 0x80, 8, 5},
        {"-1 is 0xff", -1, 8, 2},
        {"only the low byte of the value counts", 0x161, 8, 1},
        {"a zero byte is no end", 0x7f, 8, 7},
        {"a match past the size", 0x7f, 7, -1},
        {"no bytes", 0x10, 0, -1},
        {"not there", 0x42, 8, -1},
    };
    for (const SearchCase& c : cases) {
        const void* found = qk_small_runtime_memchr(block.data(), c.value, c.size);
        const void* expected = c.found < 0 ? nullptr : block.data() + c.found;
        EXPECT_EQ(found, expected) << c.name;
    }
}

TEST(SmallRuntimeMemory, StrlenCountsToTheFirstZeroAtAnyStart) {
    // Texts of every length up to 31 at every start, bytes above 127 in them.
    for (std::size_t at = 0; at < kStarts; ++at) {
        for (std::size_t length = 0; length < 32; ++length) {
            Buffer buffer = numbered();
            buffer[at + length] = 0;
            const char* text = reinterpret_cast<const char*>(buffer.data() + at);
            EXPECT_EQ(qk_small_runtime_strlen(text), length) << "at byte " << at;
        }
    }
}

}  // namespace
