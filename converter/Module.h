#pragma once

#include <qk/PinTableModule.h>
#include <qk/binary/HostCallback.h>

// The DSP side of both converter plug-ins. Its pins are all served on the GUI
// side, so it only declares them (from the plug-in's pin table) and, after
// the base open, tells the host it has opened (host opcode 10).
class Module : public qk::PinTableModule {
public:
    Module(qk::HostCallback hostCallback, qk::HostValue hostValue)
        : PinTableModule(hostCallback, hostValue) {}
    ~Module() override = default;

protected:
    void onOpen() override;
};
