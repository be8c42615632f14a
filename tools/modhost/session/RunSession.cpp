/*
 * Brings a module up as a host does. start creates the DSP side, checks its record, reads the pin
 * table into the session, sets the sample rate and block size, opens it, then adds the first GUI.
 * Every failure writes a 'modhost:' line and returns false.
 */
#include "session/RunSession.h"

#include <qk/binary/DspOpcode.h>

#include "loading/RecordProblems.h"
#include "session/CrashTrail.h"
#include "session/PinTable.h"
#include "text/PrintableText.h"

using namespace qk;

bool RunSession::start() {
    dsp_ = session_.createDsp();
    if (dsp_ == nullptr) return refuse("makeModule(0, 1) answered null");
    if (!acceptRecord("DSP", dspRecordProblems(*dsp_, session_.hostValue()))) return false;
    const PinTable table = readPinTable(session_, dsp_);
    session_.setPins(table.pins);
    session_.sendDsp(dsp_, static_cast<std::int32_t>(DspOpcode::SetSampleRate), 0, 0, nullptr,
                     kSampleRate);
    session_.sendDsp(dsp_, static_cast<std::int32_t>(DspOpcode::SetBlockSize), 0, kBlockSize);
    session_.sendDsp(dsp_, static_cast<std::int32_t>(DspOpcode::Open));
    return addGui();
}

bool RunSession::show(int instance) {
    // instance is 1-based: show(3) with one GUI creates two more and shows the third. A failure
    // keeps those already made in guis_.
    while (guis_.size() < static_cast<std::size_t>(instance)) {
        if (!addGui()) return false;
    }
    shown_ = guis_[static_cast<std::size_t>(instance) - 1];
    return true;
}

void RunSession::traceInto(std::vector<std::string>* lines) {
    if (lines == nullptr) {
        session_.trace = nullptr;
    } else {
        // The lambda keeps the pointer, so the vector must outlive tracing or be replaced by
        // another traceInto call. Each line also goes to the crash trail in printable form.
        session_.trace = [lines](const std::string& line) {
            lines->push_back(line);
            crashTrail::add(printable(line));
        };
    }
}

std::vector<std::string> RunSession::takeFaults() {
    std::vector<std::string> faults = session_.faults();
    for (const std::string& fault : faults) {
        diagnostics_ << "modhost: the module broke the interface: " << printable(fault) << '\n';
    }
    session_.clearFaults();
    return faults;
}

bool RunSession::addGui() {
    GuiInstanceRecord* gui = session_.createGui();
    if (gui == nullptr) return refuse("makeModule(0, 2) answered null");
    if (!acceptRecord("GUI", guiRecordProblems(*gui, session_.hostValue()))) return false;
    guis_.push_back(gui);
    // Only the first GUI becomes shown by itself; later ones wait for show.
    if (shown_ == nullptr) shown_ = gui;
    return true;
}

bool RunSession::refuse(const std::string& message) {
    diagnostics_ << "modhost: " << message << '\n';
    return false;
}

bool RunSession::acceptRecord(const char* side, const std::vector<std::string>& problems) {
    for (const std::string& problem : problems) {
        diagnostics_ << "modhost: the " << side << " record's " << problem << '\n';
    }
    // Every problem is written before the record is refused.
    return problems.empty();
}
