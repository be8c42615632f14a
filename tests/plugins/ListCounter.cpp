// A test plug-in that uses the throwing parts of the layer: on a change of
// its wide-text pin 0 it reads the text and writes into pin 1 how many items
// the list text yields. Built once with each runtime choice. With exceptions
// it catches the layer's errors and writes a code for each instead: -1 for a
// list text without room for its bounds, -2 for a text that cannot be had.
// Without exceptions those failures end the process.
#include "ListCounter.h"

#include <cstdint>
#include <stdexcept>

#include <qk/EnumList.h>
#include <qk/GuiPin.h>
#include <qk/ModuleDefinition.h>

using namespace qk;

namespace {

constexpr std::int32_t kListPin = 0;
constexpr std::int32_t kCountPin = 1;

std::int32_t countItems(const WideString& listText) {
    EnumList list(listText);
    std::int32_t items = 0;
    for (list.first(); !list.atEnd(); list.next()) ++items;
    return items;
}

std::int32_t countItemsOfPin(GuiPin& pin) {
#if __cpp_exceptions
    constexpr std::int32_t kOutOfRange = -1;
    constexpr std::int32_t kNoMemory = -2;
    try {
        return countItems(pin.readWideText());
    } catch (const std::out_of_range&) {
        return kOutOfRange;
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
#else
    return countItems(pin.readWideText());
#endif
}

}  // namespace

void ListCounter::onGuiPinChanged(GuiPin& pin) {
    if (pin.index() != kListPin) return;
    const std::int32_t count = countItemsOfPin(pin);
    pinAt(kCountPin).writeInt(count);
}

// No pins are described: the host's side of the test sets the texts itself.
const ModuleDefinition& qk::moduleDefinition() {
    static constexpr ModuleDefinition kListCounter{
        "QK list counter", "QK list counter 1.0", "Counts the items of a list text", {}};
    return kListCounter;
}
