// The layout checks beside every interface record: a stated layout matches
// only the measured size with every offset in its place.
#include <gtest/gtest.h>
#include <qk/binary/RecordLayout.h>

using namespace qk;

namespace {

constexpr bool on32 = sizeof(void*) == 4;

TEST(RecordLayoutTest, AStatedLayoutMatchesOnlyTheSizeAndEveryOffset) {
    const auto measured = recordLayout(12, 0, 4, 8);
    struct Case {
        RecordLayout<3> stated;
        bool matches;
        const char* what;
    };
    for (const Case& c : {
             Case{recordLayout(12, 0, 4, 8), true, "the same layout"},
             Case{recordLayout(12, 0, 8, 4), false, "equal sizes, two offsets swapped"},
             Case{recordLayout(12, 4, 0, 8), false, "equal sizes, the first two swapped"},
             Case{recordLayout(16, 0, 4, 8), false, "equal offsets, another size"},
             Case{recordLayout(12, 0, 4, 9), false, "the last offset one off"},
         }) {
        EXPECT_EQ(measured == c.stated, c.matches) << c.what;
        // The line for this build's word size compares; the other one holds.
        EXPECT_EQ(on32Bit(measured, c.stated.size, c.stated.offsets[0], c.stated.offsets[1],
                          c.stated.offsets[2]),
                  c.matches || !on32)
            << c.what;
        EXPECT_EQ(on64Bit(measured, c.stated.size, c.stated.offsets[0], c.stated.offsets[1],
                          c.stated.offsets[2]),
                  c.matches || on32)
            << c.what;
    }
}

}  // namespace
