#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <qk/TextWriter.h>

// qk::TextWriter is what a small-runtime plug-in formats with instead of
// snprintf, so its numbers are checked against snprintf's here, where the C
// library may be used.
namespace {

std::string printed(double value, int decimals) {
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string written(double value, int decimals) {
    char text[400];
    qk::TextWriter writer(text);
    writer.fixed(value, decimals);
    EXPECT_FALSE(writer.truncated());
    EXPECT_EQ(std::strlen(text), writer.length());
    return text;
}

struct FixedCase {
    double value;
    int decimals;
    std::string_view expected;
};

TEST(TextWriter, FixedWritesWhatPrintfWrites) {
    const double tiny = std::numeric_limits<double>::denorm_min();
    const FixedCase cases[] = {
        {0.0, 0, "0"},
        {0.0, 2, "0.00"},
        {-0.0, 1, "-0.0"},
        {3.5, 2, "3.50"},
        {-3.5, 2, "-3.50"},
        {0.5, 0, "0"},  // halfway: to the even neighbour
        {1.5, 0, "2"},
        {2.5, 0, "2"},
        {-2.5, 0, "-2"},
        {0.125, 2, "0.12"},  // exactly halfway in binary
        {0.375, 2, "0.38"},
        {2.675, 2, "2.67"},  // 2.67499999...: the binary value's digits
        {1.005, 2, "1.00"},
        {0.1, 17, "0.10000000000000001"},
        {-0.004, 2, "-0.00"},
        {999.9996, 3, "1000.000"},  // the carry reaches a new digit
        {9.5, 0, "10"},
        {1e22, 0, "10000000000000000000000"},
        {123456789012345678.0, 1, "123456789012345680.0"},
        {tiny, 17, "0.00000000000000000"},
        {-tiny, 3, "-0.000"},
        {4.35, 1, "4.3"},  // 4.3499999...
        {0.05, 1, "0.1"},  // 0.05000000000000000277...
    };
    for (const FixedCase& c : cases) {
        EXPECT_EQ(written(c.value, c.decimals), c.expected) << c.value << " with " << c.decimals;
        EXPECT_EQ(printed(c.value, c.decimals), c.expected) << "(printf) " << c.value;
    }
}

TEST(TextWriter, FixedAgreesWithPrintfOverManyValues) {
    // Values of every magnitude, from a fixed sequence, each at every count of
    // decimals: the rounding of the last digit is where a fault shows.
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    int mismatches = 0;
    for (int i = 0; i < 4000 && mismatches < 10; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const double unit = static_cast<double>(state >> 11) / 9007199254740992.0;
        const int magnitude = static_cast<int>((state >> 3) % 40) - 20;
        const double value = (i % 2 == 0 ? 1 : -1) * unit * std::pow(10.0, magnitude);
        for (int decimals = 0; decimals <= qk::TextWriter::kMaxDecimals; ++decimals) {
            const std::string expected = printed(value, decimals);
            const std::string actual = written(value, decimals);
            if (actual != expected) {
                ++mismatches;
                ADD_FAILURE() << value << " with " << decimals << ": " << actual << ", printf "
                              << expected;
            }
        }
    }
    // The largest and the halfway values of small counts, where the scaled
    // value is whole and its last bit decides.
    for (const double value :
         {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), 0.25, 0.75, 1.25,
          1.375, 5e-324, 2.2250738585072014e-308}) {
        for (int decimals = 0; decimals <= qk::TextWriter::kMaxDecimals; ++decimals) {
            EXPECT_EQ(written(value, decimals), printed(value, decimals))
                << value << " with " << decimals;
        }
    }
}

TEST(TextWriter, FixedNamesWhatIsNoNumberAndLimitsDecimals) {
    EXPECT_EQ(written(std::numeric_limits<double>::infinity(), 2), "inf");
    EXPECT_EQ(written(-std::numeric_limits<double>::infinity(), 2), "-inf");
    EXPECT_EQ(written(std::numeric_limits<double>::quiet_NaN(), 2), "nan");
    EXPECT_EQ(written(2.5, -3), "2");
    EXPECT_EQ(written(0.5, 40), printed(0.5, qk::TextWriter::kMaxDecimals));
}

TEST(TextWriter, IntegerWritesEveryValue) {
    const struct {
        long long value;
        std::string_view expected;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {-7, "-7"},
        {1000000, "1000000"},
        {std::numeric_limits<long long>::max(), "9223372036854775807"},
        {std::numeric_limits<long long>::min(), "-9223372036854775808"},
    };
    for (const auto& c : cases) {
        char text[32];
        qk::TextWriter writer(text);
        writer.integer(c.value);
        EXPECT_EQ(writer.view(), c.expected);
        EXPECT_STREQ(writer.c_str(), std::string(c.expected).c_str());
    }
}

TEST(TextWriter, PiecesFollowEachOther) {
    char text[32];
    qk::TextWriter writer(text);
    writer.text("Gain ").fixed(-3.5, 2).text(" dB, step ").integer(4);
    EXPECT_EQ(writer.view(), "Gain -3.50 dB, step 4");
    EXPECT_STREQ(text, "Gain -3.50 dB, step 4");
    EXPECT_FALSE(writer.truncated());
}

// What a buffer too small holds: a text is cut, a number is left out whole,
// and nothing after the first piece that did not fit is written; the buffer
// stays terminated, and nothing past its size is touched.
TEST(TextWriter, TruncationKeepsAStartOfTheText) {
    const struct {
        std::string_view name;
        std::size_t size;
        std::string_view expected;
        bool truncated;
    } cases[] = {
        {"everything fits exactly", 14, "Gain -3.50 dB", false},
        {"the last text is cut", 12, "Gain -3.50 ", true},
        {"the number is left out, and what follows", 9, "Gain ", true},
        {"the first text is cut", 4, "Gai", true},
        {"room for the terminator alone", 1, "", true},
    };
    for (const auto& c : cases) {
        char text[20];
        std::memset(text, '#', sizeof text);
        qk::TextWriter writer(text, c.size);
        writer.text("Gain ").fixed(-3.5, 2).text(" dB");
        EXPECT_EQ(writer.view(), c.expected) << c.name;
        EXPECT_EQ(std::string_view(text), c.expected) << c.name;
        EXPECT_EQ(writer.truncated(), c.truncated) << c.name;
        for (std::size_t i = c.size; i < sizeof text; ++i)
            EXPECT_EQ(text[i], '#') << c.name << " at " << i;
    }
    // A piece after a left-out number is not written even where it would fit.
    char text[8];
    qk::TextWriter writer(text);
    writer.text("n=").integer(123456789).text("!");
    EXPECT_EQ(writer.view(), "n=");
    EXPECT_TRUE(writer.truncated());
}

TEST(TextWriter, BufferOfNoSizeIsNeverWritten) {
    char untouched = '#';
    qk::TextWriter writer(&untouched, 0);
    writer.text("x").integer(1);
    EXPECT_EQ(untouched, '#');
    EXPECT_STREQ(writer.c_str(), "");
    EXPECT_EQ(writer.length(), 0U);
    EXPECT_TRUE(writer.truncated());
}

}  // namespace
