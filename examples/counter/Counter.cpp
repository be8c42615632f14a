// Counter: counts the rises of "Trigger", "Step" at a time, from 0 up to
// "Limit", and shows the count on "Count". Its strings and its pin table
// (CounterPins.h).
#include <qk/ModuleDefinition.h>

#include "CounterPins.h"

namespace {

constexpr qk::ModuleDefinition kCounter{
    "QK Counter",
    "QK Counter 1.0",
    "Count the rises of a trigger, a step at a time, up to a limit\n"
    "version 1.0\n"
    "by Quennick\n"
    "\n"
    "https://quennick.example/",
    kCounterPins,
};

}  // namespace

const qk::ModuleDefinition& qk::moduleDefinition() {
    return kCounter;
}
