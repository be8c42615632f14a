// The list utility's face without exceptions (ListWalk.h) and the text read
// without exceptions (GuiPin::readWideText(std::nothrow)): the same items and
// answers as the throwing face, a defined answer for every failure, and no
// allocation in the walk at all, so that nothing in it can fail for memory.
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qk/EnumList.h>
#include <qk/GuiPin.h>
#include <qk/ListWalk.h>
#include <qk/SEGUI_base.h>

#include "AllocationControl.h"
#include "OpenInstances.h"
#include "RecordingHost.h"

using namespace qk;

namespace {

struct Item {
    std::int32_t index;
    std::int32_t value;
    std::u16string text;
    bool operator==(const Item&) const = default;
};

void PrintTo(const Item& item, std::ostream* out) {
    *out << "{" << item.index << ", " << item.value << ", \""
         << std::string(item.text.begin(), item.text.end()) << "\"}";
}

template <typename Unit>
std::vector<Item> walkWithoutExceptions(std::basic_string_view<Unit> text) {
    std::optional<BasicListWalk<Unit>> list = BasicListWalk<Unit>::over(text);
    if (!list) return {};
    std::vector<Item> items;
    for (list->first(); !list->atEnd() && items.size() < 100; list->next()) {
        std::u16string label;
        if constexpr (sizeof(Unit) == 1) {
            for (const Unit unit : list->text()) label.push_back(static_cast<unsigned char>(unit));
        } else {
            label.assign(list->text());
        }
        items.push_back({list->index(), list->value(), label});
    }
    return items;
}

std::vector<Item> walkWithExceptions(const WideString& text) {
    EnumList list(text);
    std::vector<Item> items;
    for (list.first(); !list.atEnd() && items.size() < 100; list.next()) {
        items.push_back({list.current().index, list.current().value, list.current().text});
    }
    return items;
}

// One implementation, two faces: the same items from the wide text, and from
// the 8-bit text a pin table holds.
TEST(ListWalkTest, WalksAsEnumListOverWideAndEightBitTexts) {
    const std::string manyZeros(100, '0');
    const std::vector<std::string> texts = {
        "OFF,ON",
        "range 0,10",
        "range -3,2",
        "range 3,1",
        "a=5, b , c=1",
        "",
        ",x,",
        "  A = 2 ,B",
        "A=- 7,B",
        "A=+0005",
        "A=0 5",
        "range 7",
        "A=" + manyZeros + "42,B",
        "A=99999999999999999999,B",
        "range -2147483648,-2147483646",
        "caf\xE9=2,\xFF",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const WideString wide = toWideText(text);
        const std::vector<Item> expected = walkWithExceptions(wide);
        EXPECT_EQ(walkWithoutExceptions(std::u16string_view(wide)), expected);
        EXPECT_EQ(walkWithoutExceptions(std::string_view(text)), expected);
        for (const std::int32_t value : {0, 1, 2, 5, 42, -1, 7}) {
            EXPECT_EQ(isValueInList(std::nothrow, std::string_view(text), value),
                      isValueInList(wide, value));
            EXPECT_EQ(sanitiseListValue(std::nothrow, std::u16string_view(wide), value),
                      sanitiseListValue(wide, value));
        }
    }
}

TEST(ListWalkTest, RangeAloneIsAnsweredWithNoneInsteadOfAnException) {
    EXPECT_FALSE(ListWalk::over(u"range").has_value());
    EXPECT_FALSE(PinTableListWalk::over("range").has_value());
    EXPECT_EQ(isValueInList(std::nothrow, std::string_view("range"), 0), std::nullopt);
    EXPECT_EQ(sanitiseListValue(std::nothrow, std::u16string_view(u"range"), 0), std::nullopt);
    // One separator character more, and the range is its low bound 0 alone.
    EXPECT_EQ(sanitiseListValue(std::nothrow, std::u16string_view(u"range "), 9), 0);
}

// Nothing in the walk asks for memory, long numbers included, so nothing in
// it can fail for want of it: the first allocation would fail, and none is made.
TEST(ListWalkTest, TheWalkAllocatesNothing) {
    const std::string text =
        "A=" + std::string(200, ' ') + "42,B=" + std::string(100, '0') + "7,range 1,2";
    const std::size_t before = allocations::made();
    {
        const FailingAllocation firstFails(1);
        EXPECT_EQ(isValueInList(std::nothrow, std::string_view(text), 42), true);
        EXPECT_EQ(sanitiseListValue(std::nothrow, std::string_view(text), 3), 42);
        std::optional<PinTableListWalk> list = PinTableListWalk::over("range -5,5");
        ASSERT_TRUE(list.has_value());
        EXPECT_TRUE(list->findIndex(10));
        EXPECT_EQ(list->text(), "5");
        EXPECT_FALSE(firstFails.failed());
    }
    EXPECT_EQ(allocations::made(), before);
}

class WideTextWithoutExceptionsTest : public testing::Test {
protected:
    RecordingHost host;
    OpenGui gui{RecordingHost::callback(), host.hostValue()};
};

TEST_F(WideTextWithoutExceptionsTest, ReadsTheTextOrAnswersNone) {
    host.setWideText(3, 7, u"OFF,ON");
    const std::optional<WideTextBuffer> text = gui.accessPin(3).readWideText(std::nothrow);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->view(), u"OFF,ON");
    EXPECT_EQ(isValueInList(std::nothrow, text->view(), 1), true);

    // A negative length: none, and no second request.
    host.clearCalls();
    host.setWideText(3, -1, u"OFF,ON");
    EXPECT_EQ(gui.accessPin(3).readWideText(std::nothrow), std::nullopt);
    EXPECT_EQ(host.calls().size(), 1u);

    // No room even for the terminator: the empty text, nothing allocated.
    host.setWideText(3, 0, u"OFF,ON");
    const std::optional<WideTextBuffer> empty = gui.accessPin(3).readWideText(std::nothrow);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->view().empty());
}

// The buffer's allocation fails: none, no exception, no second request; the
// throwing read raises std::bad_alloc as before. (A first read lets the
// recording host make room for its records, so that the buffer is the
// read's first allocation.)
TEST_F(WideTextWithoutExceptionsTest, AFailedAllocationIsAnsweredWithNone) {
    host.setWideText(3, 7, u"OFF,ON");
    ASSERT_TRUE(gui.accessPin(3).readWideText(std::nothrow).has_value());
    host.clearCalls();
    {
        const FailingAllocation firstFails(1);
        EXPECT_EQ(gui.accessPin(3).readWideText(std::nothrow), std::nullopt);
        EXPECT_TRUE(firstFails.failed());
    }
    EXPECT_EQ(host.calls().size(), 1u);
    host.clearCalls();
    const FailingAllocation firstFails(1);
    EXPECT_THROW(gui.accessPin(3).readWideText(), std::bad_alloc);
}

}  // namespace
