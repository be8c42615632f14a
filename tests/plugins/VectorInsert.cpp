// A test plug-in that inserts into the middle of vectors (VectorInsert.h):
// "At", an integer input, and "Shifted", "Restored" and "Text", integer
// outputs the GUI side writes.
#include "VectorInsert.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <qk/ModuleDefinition.h>
#include <qk/PinIndex.h>

using namespace qk;

namespace {

constexpr std::array<PinRow, 4> kPins{{
    {"At", PinDirection::In, PinDatatype::Int32, nullptr, PinFlags::GuiSide},
    {"Shifted", PinDirection::Out, PinDatatype::Int32, nullptr, PinFlags::GuiSide},
    {"Restored", PinDirection::Out, PinDatatype::Int32, nullptr, PinFlags::GuiSide},
    {"Text", PinDirection::Out, PinDatatype::Int32, nullptr, PinFlags::GuiSide},
}};

// Ten numbers, and room for more: an insert moves the tail in place.
constexpr std::int32_t kCount = 10;
constexpr std::size_t kRoom = 16;
constexpr std::int32_t kInserted = 100;
// Three bytes inserted into 23 letters: the tail moves by an odd length
// from odd addresses.
constexpr char kLetters[] = "abcdefghijklmnopqrstuvw";
constexpr char kInsertedLetters[] = "XYZ";

// Each element weighed by its place: an element in the wrong place, lost or
// doubled changes the sum.
template <typename Element>
std::int32_t digest(const std::vector<Element>& elements) {
    std::int32_t sum = 0;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        sum += static_cast<std::int32_t>(i + 1) * static_cast<std::int32_t>(elements[i]);
    }
    return sum;
}

}  // namespace

void VectorInsert::onGuiPinChanged(GuiPin& pin) {
    if (pin.index() != pinIndex<kPins, "At">) return;
    // At is clamped to the places an insert may take: 0 to the size.
    const std::ptrdiff_t place = std::clamp(pin.readInt(), 0, kCount);

    std::vector<std::int32_t> numbers;
    numbers.reserve(kRoom);
    for (std::int32_t i = 1; i <= kCount; ++i) numbers.push_back(i);
    numbers.insert(numbers.begin() + place, kInserted);
    accessPin(pinIndex<kPins, "Shifted">).writeInt(digest(numbers));
    numbers.erase(numbers.begin() + place);
    accessPin(pinIndex<kPins, "Restored">).writeInt(digest(numbers));

    std::vector<char> letters(kLetters, kLetters + sizeof kLetters - 1);
    letters.reserve(sizeof kLetters + sizeof kInsertedLetters);
    const auto letterPlace = place * 2 + 1;  // odd: 1 to 21
    letters.insert(letters.begin() + letterPlace, kInsertedLetters,
                   kInsertedLetters + sizeof kInsertedLetters - 1);
    accessPin(pinIndex<kPins, "Text">).writeInt(digest(letters));
}

const ModuleDefinition& qk::moduleDefinition() {
    static constexpr ModuleDefinition kVectorInsert{"QK vector insert", "QK vector insert 1.0",
                                                    "A plug-in that inserts into vectors", kPins};
    return kVectorInsert;
}
