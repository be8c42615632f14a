// The small runtime's start-up under test (StaticLifetime.h): "In", a
// boolean input, and "Order", an integer output the GUI side writes.
#include "StaticLifetime.h"

#include <array>
#include <cstdint>
#include <cstdlib>

#include <qk/ModuleDefinition.h>

using namespace qk;

namespace {

constexpr std::int32_t kInPin = 0;
constexpr std::int32_t kOrderPin = 1;
constexpr std::int32_t kMarkBase = 10;

// The marks of the objects constructed so far, the first one's leftmost.
std::int32_t constructionOrder = 0;

// A block of the heap, held from construction to destruction.
class HeldBlock {
public:
    explicit HeldBlock(std::int32_t mark) : block_(std::malloc(sizeof mark)) {
        constructionOrder = constructionOrder * kMarkBase + mark;
    }
    ~HeldBlock() { std::free(block_); }
    HeldBlock(const HeldBlock&) = delete;
    HeldBlock& operator=(const HeldBlock&) = delete;

private:
    void* block_;
};

HeldBlock first(1);
HeldBlock second(2);

}  // namespace

void StaticLifetime::onGuiPinChanged(GuiPin& pin) {
    if (pin.index() != kInPin) return;
    // Constructed at the first notice; its destructor is registered then.
    static HeldBlock atFirstNotice(3);
    accessPin(kOrderPin).writeInt(constructionOrder);
}

const ModuleDefinition& qk::moduleDefinition() {
    static constexpr std::array<PinRow, 2> kPins{{
        {"In", PinDirection::In, PinDatatype::Bool8, nullptr, PinFlags::GuiSide},
        {"Order", PinDirection::Out, PinDatatype::Int32, nullptr, PinFlags::GuiSide},
    }};
    static constexpr ModuleDefinition kStaticLifetime{
        "QK static lifetime", "QK static lifetime 1.0",
        "A plug-in with static objects that hold memory", kPins};
    return kStaticLifetime;
}
