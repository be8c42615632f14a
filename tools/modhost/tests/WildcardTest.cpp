// validate's --include and --exclude patterns: matched alike on Linux and
// in modhost.exe, and as the shell (fnmatch) matches them.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include "text/Wildcard.h"

namespace {

// Each case is checked against both matchesWildcard and fnmatch without flags. '*' matches any
// run, including an empty one and a doubled star, '?' exactly one character, and brackets take
// ranges and negation by '!' or '^'. A leading ']' and a trailing '-' in brackets are literals, an
// unclosed '[' matches itself, and '\' makes the next character literal. The whole text must
// match, as "lifecycle" against "lifecycle-x" shows.
TEST(WildcardTest, MatchesAsTheShellDoes) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    for (const Case& c : {
             Case{"dsp-*", "dsp-opcodes", true},
             Case{"dsp-*", "gui-dsp-x", false},
             Case{"*-independent", "instances-independent", true},
             Case{"*", "", true},
             Case{"", "", true},
             Case{"", "a", false},
             Case{"a*b*c", "aXbYbZc", true},
             Case{"a*b*c", "aXbYcZ", false},
             Case{"**x", "abx", true},
             Case{"?", "", false},
             Case{"???", "abc", true},
             Case{"[abc]x", "bx", true},
             Case{"[abc]x", "dx", false},
             Case{"[a-c]", "b", true},
             Case{"[!a-c]", "b", false},
             Case{"[!a-c]", "d", true},
             Case{"[^a-c]", "d", true},
             Case{"[]]", "]", true},
             Case{"[a-]", "-", true},
             Case{"[", "[", true},
             Case{"[ab", "[ab", true},
             Case{"\\*", "*", true},
             Case{"\\*", "a", false},
             Case{"a\\?c", "a?c", true},
             Case{"a\\?c", "abc", false},
             Case{"*stress*", "stress", true},
             Case{"lifecycle", "lifecycle-x", false},
         }) {
        EXPECT_EQ(matchesWildcard(c.pattern, c.text), c.matches) << c.pattern << " " << c.text;
        // If this check fails, the expected result in the case differs from what fnmatch gives,
        // not from what matchesWildcard gives.
        EXPECT_EQ(fnmatch(c.pattern, c.text, 0) == 0, c.matches)
            << "the shell reads " << c.pattern << " otherwise for " << c.text;
    }
}

}  // namespace
