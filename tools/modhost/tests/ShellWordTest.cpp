// The words of a command modhost prints for copying, as a shell reads them.
#include <gtest/gtest.h>

#include "text/ShellWord.h"

namespace {

// Words made only of the plain characters in the first two cases are written bare, while the
// others here, including the empty word, a leading ~ and a tab, go in single quotes. A quote
// inside a word becomes '\'' (close the quotes, add an escaped quote, reopen).
TEST(ShellWordTest, QuotesWhatAShellWouldReadOtherwise) {
    struct Case {
        const char* word;
        const char* written;
    };
    for (const Case& c : {
             Case{"build/native/plugins/Gate.so", "build/native/plugins/Gate.so"},
             Case{"a-b_c,d:e=f@g%h+i", "a-b_c,d:e=f@g%h+i"},
             Case{"", "''"},
             Case{"my plugins/Gate.so", "'my plugins/Gate.so'"},
             Case{"$HOME/x;rm *", "'$HOME/x;rm *'"},
             Case{"a`b`|c&d>e<f(g)h\"i\\j", "'a`b`|c&d>e<f(g)h\"i\\j'"},
             Case{"it's", "'it'\\''s'"},
             Case{"~/x", "'~/x'"},
             Case{"tab\there", "'tab\there'"},
         }) {
        EXPECT_EQ(shellWord(c.word), c.written) << c.word;
    }
}

}  // namespace
