#pragma once

#include <qk/GuiPin.h>
#include <qk/SEGUI_base.h>

// A test plug-in of the small runtime's start-up (StaticLifetime.cpp): static
// objects that each take a block of the heap when constructed and give it
// back when destroyed, two at namespace level (constructed when the DLL is
// loaded) and one local to the notice handler (constructed at its first
// notice). A notice of "In" writes to "Order" the marks of the objects in
// the order they were constructed: 123 when the start-up ran the
// constructors, in order, before the first notice. Their blocks are back on
// the heap once the DLL is unloaded when the start-up ran the destructors.
class StaticLifetime : public qk::SEGUI_base {
public:
    using qk::SEGUI_base::SEGUI_base;
    void onGuiPinChanged(qk::GuiPin& pin) override;
};
