#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <qk/binary/DspInstanceRecord.h>
#include <qk/binary/GuiInstanceRecord.h>

#include "loading/PinInfo.h"
#include "loading/Plugin.h"
#include "session/HostSession.h"
#include "session/RunReport.h"

// The host of `modhost run`: the module's DSP instance and its GUI
// instances, created and opened as a host does, and the pins' values. What
// goes wrong is written to `diagnostics`, a line each, "modhost: ...".
class RunSession {
public:
    // The sample rate and block size a run's DSP instance is given.
    static constexpr float kSampleRate = 44100.0f;
    static constexpr std::int32_t kBlockSize = 1024;

    RunSession(const Plugin& plugin, EchoRules echo, std::ostream& diagnostics)
        : session_(plugin, echo), diagnostics_(diagnostics) {}

    // Creates and opens both sides; false (with a message) when the module cannot run.
    bool start();

    // The GUI instance a step addresses (1 the first), shown from now on;
    // the instances up to it are created as it first needs them, the way the
    // first one was. False (with a message) when one cannot be had.
    bool show(int instance);

    HostSession& session() { return session_; }
    const std::vector<PinInfo>& pins() const { return session_.pins(); }
    qk::GuiInstanceRecord* gui() { return shown_; }
    PinValues values() { return PinValues(session_, shown_); }
    std::ostream& diagnostics() { return diagnostics_; }

    // With a trace, the session tells it what happens into the step's record,
    // and into the crash trail, which a crash of the plug-in prints.
    void traceInto(std::vector<std::string>* lines);

    // The faults found since the last call, each also written as a diagnostic.
    std::vector<std::string> takeFaults();

private:
    bool addGui();
    bool refuse(const std::string& message);
    bool acceptRecord(const char* side, const std::vector<std::string>& problems);

    HostSession session_;
    std::ostream& diagnostics_;
    qk::DspInstanceRecord* dsp_ = nullptr;
    std::vector<qk::GuiInstanceRecord*> guis_;  // the GUI instances, in the order created
    qk::GuiInstanceRecord* shown_ = nullptr;    // the one the latest step addressed
};
