// List texts whose shape says one thing and whose reading another, and
// those the interface gives no sound reading: the remark each one gets.
#include <gtest/gtest.h>

#include "validation/checks/ListTextRemark.h"

namespace {

// Each case must give exactly one remark, with the given status and containing the given fragment;
// open or empty ranges and broken plain lists are Failed, while texts that read otherwise than
// they look are Warnings.
TEST(ListTextRemarkTest, EachTextGetsItsRemark) {
    struct Case {
        const char* text;
        CheckStatus status;
        // Looked up as a substring at the last check of the loop, so a case fixes only the part of
        // the wording it cares about.
        const char* remark;  // a part of the one remark expected
    };
    // Worked readings: "range5,10" takes the digit after the keyword as the separator, so its
    // bounds are 0 and 10, and "range 0,x" reads its high bound as 0. "0,10" gives each label its
    // position, so "10" has the value 1. "ranger;scout" fails for lacking a comma, yet
    // "ranger,scout" only warns, reading 0 to 0.
    for (const Case& c : {
             // ranges the interface leaves open, or that hold nothing
             Case{"range", CheckStatus::Failed, "has no bounds after the keyword"},
             Case{"range 0-10", CheckStatus::Failed, "no comma between its bounds"},
             Case{"range 5;10", CheckStatus::Failed, "no comma between its bounds"},
             Case{"range ", CheckStatus::Failed, "no comma between its bounds"},
             Case{"ranger;scout", CheckStatus::Failed, "no comma between its bounds"},
             Case{"range,0-3", CheckStatus::Failed, "no comma between its bounds"},
             Case{"range 3,0", CheckStatus::Failed, "low bound is above its high bound"},
             // ranges that read otherwise than they look
             Case{"range5,10", CheckStatus::Warning,
                  "takes the \"5\" after the keyword as the separator: it reads as 0 to 10"},
             Case{"range-1,5", CheckStatus::Warning, "\"-\" after the keyword"},
             Case{"range 0,10,20", CheckStatus::Warning,
                  "has \",20\" after its high bound, which is ignored: it reads as 0 to 10"},
             Case{"range 1 , 5", CheckStatus::Warning, "it reads as 1 to 5"},
             Case{"range  0,3", CheckStatus::Warning, "one separator, an integer"},
             Case{"range 0,x", CheckStatus::Warning, "it reads as 0 to 0"},
             Case{"range +1,3", CheckStatus::Warning, "it reads as 1 to 3"},
             Case{"range 0,1e3", CheckStatus::Warning,
                  "has \"e3\" after its high bound, which is ignored: it reads as 0 to 1"},
             Case{"ranger,scout", CheckStatus::Warning, "it reads as 0 to 0"},
             // plain texts that look like something else
             Case{"Range 0,10", CheckStatus::Warning,
                  "plain list of the labels \"Range 0\", \"10\""},
             Case{"RANGE 0,3", CheckStatus::Warning, "looks like a range"},
             Case{" range 0,3", CheckStatus::Warning, "looks like a range"},
             Case{"0,10", CheckStatus::Warning, "the label \"10\" has the value 1"},
             Case{"1,2,3", CheckStatus::Warning, "the label \"1\" has the value 0"},
             Case{"-1,0,1", CheckStatus::Warning, "all numbers"},
             // plain texts that break the list
             Case{"", CheckStatus::Failed, "has no item"},
             Case{"OFF,ON,", CheckStatus::Failed, "ends with a comma"},
             Case{"A,,B", CheckStatus::Failed, "an item without a label"},
             Case{"A=1,B=1", CheckStatus::Failed, "gives A and B the same value 1"},
             Case{"A,B=0", CheckStatus::Failed, "the same value 0"},
             Case{"A=0,A=1", CheckStatus::Failed, "has the label A twice"},
             // values that are not whole decimal numbers, which the reading takes as 0 or a prefix
             Case{"A=x", CheckStatus::Failed,
                  "has the item \"A=x\", whose value \"x\" is not a whole decimal number"},
             Case{"A=1x", CheckStatus::Failed, "the item \"A=1x\", whose value \"1x\""},
             Case{"A=", CheckStatus::Failed, "the item \"A=\", whose value \"\""},
             Case{"A=-", CheckStatus::Failed, "the item \"A=-\", whose value \"-\""},
             Case{"A=+", CheckStatus::Failed, "whose value \"+\""},
             Case{"A=1.5", CheckStatus::Failed, "whose value \"1.5\""},
             Case{"A=- 1", CheckStatus::Failed, "whose value \"- 1\""},
         }) {
        const std::vector<ListTextRemark> remarks = listTextRemarks(c.text);
        // ASSERT ends the whole test at the first case with another count, which guards remarks[0]
        // below; the quotes make leading and trailing spaces in the text visible.
        ASSERT_EQ(remarks.size(), 1u) << '"' << c.text << '"';
        EXPECT_EQ(remarks[0].status, c.status) << '"' << c.text << "\": " << remarks[0].text;
        EXPECT_NE(remarks[0].text.find(c.remark), std::string::npos)
            << '"' << c.text << "\": " << remarks[0].text;
    }
}

// Includes spaces around '=' and ',', a colon after the keyword, equal bounds, numeric labels
// whose values equal them, signed values, and words that contain "range" or start with it in
// another case, such as "Ranger,Scout", which unlike "ranger,scout" gets no remark.
TEST(ListTextRemarkTest, TextsThatReadAsTheyLookGetNone) {
    for (const char* text :
         {"OFF,ON", "LOW,HIGH", "A=5,B,C=2,D", " OFF = 0 , ON = 1 ", "range 0,3", "range -2,2",
          "range:0,3", "range 7,7", "0,1,2", "0=0,10=10,20=20", "-1=-1,1=1", "A=+3,B= -4 ",
          "Ranger,Scout", "1st,2nd", "arrange,sort"}) {
        const std::vector<ListTextRemark> remarks = listTextRemarks(text);
        // The streamed message is evaluated only when the expectation fails, that is when remarks
        // is not empty, so front() has an element to read.
        EXPECT_TRUE(remarks.empty()) << '"' << text << "\": " << remarks.front().text;
    }
}

// Every remark, exactly: several empty labels make one remark, and each
// bad value its own.
TEST(ListTextRemarkTest, SeveralFaultsGiveExactlyTheirRemarks) {
    struct Case {
        const char* text;
        // The status is not listed because every remark is checked to be Failed inside the loop.
        std::vector<std::string> remarks;  // each Failed
    };
    for (const Case& c : {
             // "A,,B,,C" has two empty labels yet one remark, and ",," gives its trailing-comma
             // remark before the empty-label one. In "A=x,B=2,C=y", x and y each get their own
             // remark and are read as 0, so A and C collide at 0, while B=2 stays apart.
             Case{"A,,B,,C", {"has an item without a label"}},
             Case{",,", {"ends with a comma that no item follows", "has an item without a label"}},
             Case{"A=x,B=2,C=y",
                  {"has the item \"A=x\", whose value \"x\" is not a whole decimal number",
                   "has the item \"C=y\", whose value \"y\" is not a whole decimal number",
                   "gives A and C the same value 0"}},
         }) {
        std::vector<std::string> texts;
        for (const ListTextRemark& remark : listTextRemarks(c.text)) {
            EXPECT_EQ(remark.status, CheckStatus::Failed) << c.text << ": " << remark.text;
            texts.push_back(remark.text);
        }
        // Whole vectors are compared, so the count and the order of the remarks are checked, not
        // only their presence.
        EXPECT_EQ(texts, c.remarks) << '"' << c.text << '"';
    }
}

}  // namespace
