// What one modhost process gives another to do, and what comes back: every
// text as it went, and a cut or damaged text refused rather than misread.
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "text/FieldText.h"

namespace {

// Each text tests one edge: empty, one that begins like a count ("3:"), a line break, a NUL byte
// and bytes that are not UTF-8. All must come back unchanged.
TEST(FieldTextTest, EveryFieldComesBackAsItWent) {
    const std::string texts[] = {
        "", "plain", "3:looks counted", "line\nbreak", std::string(1, '\0'), "\xff\xfe"};
    FieldWriter writer;
    for (const std::string& text : texts) writer.add(text);
    // add returns the writer, so calls chain; the int64 and uint64 extremes test the largest
    // numbers.
    writer.add(std::numeric_limits<std::int64_t>::min())
        .add(std::numeric_limits<std::uint64_t>::max())
        .add(-7)
        .add(true)
        .add(false);

    FieldReader reader(writer.text());
    // Fields read back in the order they were written; atEnd then confirms that nothing is left
    // over.
    for (const std::string& text : texts) EXPECT_EQ(reader.text(), text);
    EXPECT_EQ(reader.number(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(reader.unsignedNumber(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(reader.smallNumber(), -7);
    EXPECT_TRUE(reader.flag());
    EXPECT_FALSE(reader.flag());
    EXPECT_TRUE(reader.atEnd());
}

TEST(FieldTextTest, ACutOrDamagedTextIsRefused) {
    struct Case {
        const char* text;
        const char* why;
    };
    // "5:abc" claims five bytes where only three remain, so the reader must refuse it rather than
    // read past the end.
    for (const Case& c : {
             Case{"", "no field at all"},
             Case{"5:abc", "a field longer than what is left"},
             Case{"abc", "no count"},
             Case{"x:abc", "a count that is no number"},
             Case{"99999999999999999999999:a", "a count past any size"},
         }) {
        FieldReader reader(c.text);
        EXPECT_THROW(reader.text(), std::runtime_error) << c.why;
    }
    // Each payload fails differently: empty, a trailing letter, a fraction, and twenty digits past
    // the int64 range.
    for (const char* notANumber : {"0:", "2:1x", "3:1.5", "20:99999999999999999999"}) {
        FieldReader reader(notANumber);
        EXPECT_THROW(reader.number(), std::runtime_error) << notANumber;
    }
    for (const char* notACount : {"2:-1", "1:3"}) {
        FieldReader reader(notACount);
        EXPECT_THROW(reader.count(), std::runtime_error) << notACount;
    }
    // The value fits in 64 bits, but smallNumber still refuses it.
    FieldReader tooLarge("10:3000000000");
    EXPECT_THROW(tooLarge.smallNumber(), std::runtime_error);
}

}  // namespace
