#pragma once

#include <cstdint>

#include <qk/PinTableModule.h>

// A test plug-in with a data race between its two sides, for the
// validator's threads check to catch (SharedScratch.cpp). Both sides use one
// static scratch word: the GUI side keeps In's value in it while it writes
// Echo, then writes it to Copy; every DSP call writes its opcode there. On
// one thread nothing shows, as no DSP call runs while a GUI call is under
// way; with the DSP side on an audio thread, a DSP call in the middle of a
// notice (while its write of Echo is with the host) changes what Copy gets.
//
// This is its DSP side; SharedScratchGui.h is its GUI side.
class SharedScratchDsp : public qk::PinTableModule {
public:
    using qk::PinTableModule::PinTableModule;

protected:
    qk::ResultWord dispatch(std::int32_t opcode, std::int32_t index, std::int32_t value,
                            void* pointer, float floatValue) override;
};
