#pragma once

#include <qk/GuiPin.h>
#include <qk/SEGUI_base.h>

// A test plug-in of what the small runtime takes of the C library
// (SmallRuntimeMath.cpp): on a notice of "In", a float, it writes to
// "Rounded" std::lround of In's square root times 100, and to "Sine" the
// length of std::sin(In) as qk::TextWriter writes it with three decimals.
// Its DLL links with the default runtime: mingw's math functions import
// msvcrt's _errno and __setusermatherr, which the small runtime's check
// lets through.
class SmallRuntimeMath : public qk::SEGUI_base {
public:
    using qk::SEGUI_base::SEGUI_base;
    void onGuiPinChanged(qk::GuiPin& pin) override;
};
