#include <string_view>

#include <gtest/gtest.h>
#include <qk/ModuleText.h>

// The about texts the host gets are these arrays' contents: lines joined by
// single line feeds, none after the last, one terminator, whatever the mix
// of literals and StaticTexts and wherever the empty lines are.
namespace {

constexpr qk::StaticText<4> kTextVersion = "1.0";

constexpr auto kAboutShipped =
    qk::aboutText("Convert", "version " + kTextVersion, "by Someone", "", "https://example/");
constexpr auto kAboutOneLine = qk::aboutText("only");
constexpr auto kAboutEmpty = qk::aboutText("");
constexpr auto kAboutEmptyEnds = qk::aboutText("", "middle", "");
constexpr auto kAboutPieceFirst = qk::aboutText(kTextVersion + " first", kTextVersion);

struct AboutCase {
    std::string_view name;
    const char* text;
    std::size_t size;  // of the array, terminator included
    std::string_view expected;
};

TEST(ModuleText, AboutTextJoinsLinesWithSingleLineFeeds) {
    const AboutCase cases[] = {
        {"several lines", kAboutShipped, sizeof kAboutShipped.text,
         "Convert\nversion 1.0\nby Someone\n\nhttps://example/"},
        {"one line", kAboutOneLine, sizeof kAboutOneLine.text, "only"},
        {"one empty line", kAboutEmpty, sizeof kAboutEmpty.text, ""},
        {"empty first and last lines", kAboutEmptyEnds, sizeof kAboutEmptyEnds.text, "\nmiddle\n"},
        {"a StaticText before a literal", kAboutPieceFirst, sizeof kAboutPieceFirst.text,
         "1.0 first\n1.0"},
    };
    for (const AboutCase& c : cases) {
        EXPECT_EQ(std::string_view(c.text), c.expected) << c.name;
        // Exactly one terminator, at the end: no stray bytes the host would not see.
        EXPECT_EQ(c.size, c.expected.size() + 1) << c.name;
    }
}

}  // namespace
