#pragma once

#include "PinTableModule.h"

// The DSP side of both converter plug-ins. Its pins are all served on the GUI
// side, so it only declares them (from the plug-in's pin table) and, after
// the base open, tells the host it has opened (host opcode 10).
class Module : public PinTableModule {
public:
    Module(HostCallback hostCallback, HostValue hostValue)
        : PinTableModule(hostCallback, hostValue) {}
    ~Module() override = default;

    void onOpen() override;
};
