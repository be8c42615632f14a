#pragma once

#include <qk/GuiPin.h>
#include <qk/SEGUI_base.h>

// A test plug-in of the small runtime's memory functions as compiled code
// calls them by itself (VectorInsert.cpp): on a notice of "At", it inserts
// into the middle of two vectors with room to spare, so that their tails
// move up in place (memmove to a higher address, over the bytes it reads),
// then erases what it inserted (the tails move back down), and writes a
// digest of each vector, which weighs every element by its place, to
// "Shifted", "Restored" and "Text". A DLL whose memmove copied the wrong
// way for one overlap writes other digests than the .so, which takes the C
// library's.
class VectorInsert : public qk::SEGUI_base {
public:
    using qk::SEGUI_base::SEGUI_base;
    void onGuiPinChanged(qk::GuiPin& pin) override;
};
