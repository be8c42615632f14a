/*
 * Supplies the text and setup the checks share: names of calls and pins, grouped figures, the pin
 * table from a short-lived DSP instance, and the values to give a pin.
 */
#include "validation/checks/CheckSupport.h"

using namespace qk;

std::string call(const char* function, std::int32_t first, std::int32_t second) {
    return std::string(function) + "(" + std::to_string(first) + ", " + std::to_string(second) +
           ")";
}

std::string answeredNull(std::int32_t code) {
    return call("makeModule", 0, code) + " answered null";
}

std::string pinLabel(const PinInfo& pin) {
    const bool named = pin.name && !pin.name->empty();
    return "pin " + std::to_string(pin.index) + (named ? " (" + *pin.name + ")" : "");
}

std::string groupedNumber(std::int64_t number) {
    const std::string digits = std::to_string(number < 0 ? -number : number);
    std::string grouped = number < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left, counting it, are a multiple of three:
        // for 1234567 (seven digits), commas go before positions 1 and 4, giving "1,234,567".
        if (i != 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

PinTable pinTableOf(HostSession& session) {
    DspInstanceRecord* dsp = session.createDsp();
    // When no DSP instance can be created, the table is empty.
    if (dsp == nullptr) return {};
    PinTable table = readPinTable(session, dsp);
    session.close(dsp);
    return table;
}

GuiInstanceRecord* guiWithPinTable(HostSession& session) {
    // The pins are set even when the table is empty, because makeModule answered null.
    session.setPins(pinTableOf(session).pins);
    return session.createGui();
}

std::vector<std::int32_t> valuesToTry(const PinInfo& pin) {
    constexpr std::size_t kMaxValues = 16;
    std::vector<std::int32_t> values;
    for (const ListItem& item : pin.labels().items) {
        // Only the first 16 list values are kept, in list order; later items are passed over.
        if (values.size() < kMaxValues) values.push_back(item.value);
    }
    if (values.empty()) {
        // A float pin gets 1.0 as its raw bits, then 0.
        values = pin.isFloat() ? std::vector<std::int32_t>{0x3F800000, 0}
                               : std::vector<std::int32_t>{1, 0};
    }
    return values;
}
