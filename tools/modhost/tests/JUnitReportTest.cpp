// Text as the JUnit report writes it: whatever a plug-in or a path holds
// gives well-formed XML.
#include <gtest/gtest.h>

#include "reports/JUnitReport.h"

namespace {

TEST(JUnitReportTest, EscapesWhatXmlCannotHoldAsIs) {
    struct Case {
        std::string text;
        const char* escaped;
    };
    for (const Case& c : {
             Case{"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&apos;"},
             Case{"line\nnext\ttab", "line\nnext\ttab"},
             Case{std::string("nul\0bell\x07", 9), "nul\\x00bell\\x07"},
             Case{"del\x7F", "del\\x7F"}, Case{"caf\xC3\xA9", "caf\xC3\xA9"},  // UTF-8 stays
             Case{"bad\xFF\xC3", "bad\\xFF\\xC3"},  // bytes that are not UTF-8 do not
         }) {
        EXPECT_EQ(xmlEscaped(c.text), c.escaped) << c.escaped;
    }
}

}  // namespace
