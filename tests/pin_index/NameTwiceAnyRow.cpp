// Must not compile: in each table two rows (or three) share a name, at the
// rows each table's name says, row 0 among them or not, next to each other
// or apart; looking the name up must stop the build with that name, whichever
// of its rows comes first. (NameTwice.cpp: rows 1 and 2, beside a name
// looked up rightly.)
#include <array>

#include <qk/PinIndex.h>
#include <qk/PinRow.h>

namespace {

constexpr qk::PinRow pin(const char* name) {
    return {name, qk::PinDirection::In, qk::PinDatatype::Bool8, nullptr, qk::PinFlags::GuiSide};
}

constexpr std::array<qk::PinRow, 3> kRows0And1{{pin("Gain"), pin("Gain"), pin("Out")}};
constexpr std::array<qk::PinRow, 3> kRows0And2{{pin("Level"), pin("Mode"), pin("Level")}};
constexpr std::array<qk::PinRow, 4> kRows0And3{{pin("Pan"), pin("Mode"), pin("Out"), pin("Pan")}};
constexpr std::array<qk::PinRow, 4> kRows2And3{{pin("Mode"), pin("Out"), pin("Mix"), pin("Mix")}};
constexpr std::array<qk::PinRow, 3> kRows0To2{{pin("Tone"), pin("Tone"), pin("Tone")}};

[[maybe_unused]] constexpr std::int32_t kGain = qk::pinIndex<kRows0And1, "Gain">;
[[maybe_unused]] constexpr std::int32_t kLevel = qk::pinIndex<kRows0And2, "Level">;
[[maybe_unused]] constexpr std::int32_t kPan = qk::pinIndex<kRows0And3, "Pan">;
[[maybe_unused]] constexpr std::int32_t kMix = qk::pinIndex<kRows2And3, "Mix">;
[[maybe_unused]] constexpr std::int32_t kTone = qk::pinIndex<kRows0To2, "Tone">;

}  // namespace
