// The list utility's face without exceptions (ListWalk.h) and the text read
// without exceptions (GuiPin::readWideText(std::nothrow)): the same items and
// answers as the throwing face, a defined answer for every failure, and no
// allocation in the walk at all, so that nothing in it can fail for memory.
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// What a walk over the text answers for `value`: whether an item has it
// (findValue), and the value kept, else the first item's, else 0; none for a
// text it cannot walk.
template <typename Unit>
std::pair<std::optional<bool>, std::optional<std::int32_t>> walkAnswers(
    std::basic_string_view<Unit> text, std::int32_t value) {
    std::optional<BasicListWalk<Unit>> list = BasicListWalk<Unit>::over(text);
    if (!list) return {std::nullopt, std::nullopt};
    const bool found = list->findValue(value);
    list->first();
    return {found, found ? value : list->atEnd() ? 0 : list->value()};
}

// The free functions look the value up in one pass of their own, without a
// walk: they answer as the walk finds, on both kinds of text, for texts of
// every form and edge and values on, between and around their items.
TEST(ListWalkTest, FreeFunctionsAnswerAsTheWalkFinds) {
    const std::vector<std::string> texts = {
        "OFF,ON",
        "",
        ",",
        ",x,",
        "x,",
        "=5,B",
        "A=,B",
        "A=5,B,C=2,D",
        "  A = 2 ,B",
        "A=2147483647,B,C",
        "A=-2147483648,B",
        "A=99999999999999999999,B",
        "A=-99999999999999999999,B",
        "A=2147483648,B",
        "A=-2147483649,B",
        "A= \t+7,B=-3",
        "A=7x,B",
        "A=- 7,B=1",
        "A=1=2,B",
        "range",
        "range ",
        "range 7",
        "range 0,10",
        "range 3,1",
        "range -3,2",
        "range\t-1 , 4",
        "range 0,",
        "range ,5",
        "rangex2,5",
        "RANGE 0,3",
        "rang",
        "range 2147483645,2147483647",
        "range -2147483648,-2147483646",
        "range 2147483647,-2147483648",
    };
    const std::vector<std::int32_t> values = {
        INT32_MIN, -2147483647, -4, -3, -1, 0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 2147483646, INT32_MAX};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const WideString wide = toWideText(text);
        for (const std::int32_t value : values) {
            SCOPED_TRACE(value);
            const auto [found, sanitised] = walkAnswers(std::string_view(text), value);
            EXPECT_EQ(isValueInList(std::nothrow, std::string_view(text), value), found);
            EXPECT_EQ(sanitiseListValue(std::nothrow, std::string_view(text), value), sanitised);
            const auto [wideFound, wideSanitised] = walkAnswers(std::u16string_view(wide), value);
            EXPECT_EQ(wideFound, found);
            EXPECT_EQ(wideSanitised, sanitised);
            EXPECT_EQ(isValueInList(std::nothrow, std::u16string_view(wide), value), found);
            EXPECT_EQ(sanitiseListValue(std::nothrow, std::u16string_view(wide), value), sanitised);
        }
    }
}

// A range wider than 32 bits ends after the item at position 2147483647, as
// its walk does (BasicListWalk::nextInRange): the values past it are not in
// the list, and one not in it falls back on the low bound. The free functions
// answer without stepping through the items, so that is quick here too.
TEST(ListWalkTest, ARangeWiderThan32BitsHoldsItsFirst2147483648Values) {
    struct Case {
        std::string_view text;
        std::int32_t value;
        bool found;
    };
    const Case cases[] = {
        {"range -2147483648,2147483647", INT32_MIN, true},
        {"range -2147483648,2147483647", -1, true},  // position 2147483647
        {"range -2147483648,2147483647", 0, false},
        {"range -2147483648,2147483647", INT32_MAX, false},
        {"range -1,2147483647", 2147483646, true},
        {"range -1,2147483647", INT32_MAX, false},
        {"range 0,2147483647", INT32_MAX, true},
        {"range -2147483647,2147483647", 0, true},
        {"range -2147483647,2147483647", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.value));
        std::optional<PinTableListWalk> list = PinTableListWalk::over(c.text);
        ASSERT_TRUE(list.has_value());
        list->first();  // on the low bound
        const std::int32_t low = list->value();
        EXPECT_EQ(isValueInList(std::nothrow, c.text, c.value), c.found);
        EXPECT_EQ(sanitiseListValue(std::nothrow, c.text, c.value), c.found ? c.value : low);
        const WideString wide = toWideText(std::string(c.text));
        EXPECT_EQ(isValueInList(std::nothrow, std::u16string_view(wide), c.value), c.found);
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
