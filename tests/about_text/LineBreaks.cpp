// Must not compile: each about text below has a line that holds a line feed
// or a carriage return, as a literal or inside a StaticText joined into the
// line, at its start, in its middle or at its end. The host shows the lines
// joined by line feeds alone, so a break inside a line (a carriage return
// above all, which some hosts show as a line of its own and others as a
// box) is an authoring mistake. Each line marked "stops the build" must be
// named in the compiler's errors on its own.
#include <qk/ModuleText.h>

namespace {

constexpr qk::StaticText<5> kVersionWithReturn = "1.0\r";
constexpr qk::StaticText<5> kVersionWithFeed = "1.0\n";

[[maybe_unused]] constexpr auto kFeedInside =
    qk::aboutText("first", "two\nlines");                                    // stops the build
[[maybe_unused]] constexpr auto kFeedFirst = qk::aboutText("one", "\ntwo");  // stops the build
[[maybe_unused]] constexpr auto kFeedInPiece =
    qk::aboutText("version " + kVersionWithFeed);  // stops the build
[[maybe_unused]] constexpr auto kReturnLast =
    qk::aboutText("first\r", "second");                                  // stops the build
[[maybe_unused]] constexpr auto kReturnInside = qk::aboutText("a\rb");   // stops the build
[[maybe_unused]] constexpr auto kReturnAlone = qk::aboutText("", "\r");  // stops the build
[[maybe_unused]] constexpr auto kReturnInPiece =
    qk::aboutText("x", "version " + kVersionWithReturn);  // stops the build
[[maybe_unused]] constexpr auto kReturnAndFeed =
    qk::aboutText("Windows\r\nline");  // stops the build

}  // namespace
