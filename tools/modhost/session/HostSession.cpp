/*
 * Hosts one plug-in's module instances: it creates DSP and GUI instances through makeModule, sends
 * them opcodes and events, and answers their requests through one static callback. Each call into
 * the plug-in is wrapped in a CallUnderWay, which records it so that faults and stopped exceptions
 * can name that call and the calls before it. For each GUI instance the session keeps a word and a
 * text per pin and a queue of pending notices. setPin, notify and notifyEveryPin queue notices,
 * and settle delivers them one by one; the module's writes during delivery queue further notices a
 * generation later, until the queue empties or the echo limits cut it off.
 */
#include "session/HostSession.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <type_traits>

#include <qk/WideText.h>
#include <qk/binary/DspOpcode.h>
#include <qk/binary/GuiOpcode.h>
#include <qk/binary/PluginExports.h>

#include "loading/ModuleInfo.h"
#include "loading/PluginHeap.h"
#include "loading/PluginText.h"
#include "text/HexText.h"

using namespace qk;

namespace {

// The sessions alive now. The callback gets nothing but a record address,
// so it finds the session that created the record here rather than through
// the record's host value: a broken module must not make the host follow
// an address it handed out.
struct LiveSessions {
    // The lock guards sessions: each session joins in its constructor and leaves in its
    // destructor, and hostCallback copies the list.
    std::mutex lock;
    std::vector<HostSession*> sessions;
};

LiveSessions& liveSessions() {
    static LiveSessions live;
    return live;
}

// The sessions with a call into the plug-in under way on this thread,
// innermost last: a request on this thread comes from one of their calls.
thread_local std::vector<HostSession*> callingSessions;

// Turns the opcodes into the int32 words the dispatcher takes.
constexpr std::int32_t word(DspOpcode opcode) {
    return static_cast<std::int32_t>(opcode);
}
constexpr std::int32_t word(GuiOpcode opcode) {
    return static_cast<std::int32_t>(opcode);
}

// Whether the answer to the request traces it: the pin requests of the GUI
// side, and a request with no instance's record, which is a fault.
bool isTracedOnItsOwn(const HostRequest& request) {
    if (request.side == Side::Unknown) return true;
    return request.side == Side::Gui && indexNamesPin(static_cast<GuiHostOpcode>(request.opcode));
}

// The creation code decides the side; any code other than DSP or GUI gives Unknown.
Side sideOfCode(std::int32_t code) {
    if (code == static_cast<std::int32_t>(InstanceType::Dsp)) return Side::Dsp;
    if (code == static_cast<std::int32_t>(InstanceType::Gui)) return Side::Gui;
    return Side::Unknown;
}

// Runs a makeModule call with the session marked as creating, also when it throws.
class CreationScope {
public:
    // A count rather than a flag: a creation that starts while another is under way keeps
    // creating_ above zero until both have ended.
    explicit CreationScope(int& creating) : creating_(creating) { ++creating_; }
    ~CreationScope() { --creating_; }
    CreationScope(const CreationScope&) = delete;
    CreationScope& operator=(const CreationScope&) = delete;

private:
    int& creating_;
};

}  // namespace

// Records a call into the plug-in for as long as it lasts. Construction pushes the call onto the
// session's calls under way and the session onto this thread's callingSessions; destruction moves
// the call to callsMade_. Because the destructor also runs when the call throws, both stacks stay
// balanced.
class HostSession::CallUnderWay {
public:
    CallUnderWay(HostSession& session, PluginCall call) : session_(session) {
        session_.callsUnderWay_.push_back(call);
        callingSessions.push_back(&session_);
    }
    ~CallUnderWay() {
        callingSessions.pop_back();
        session_.callsMade_.push_back(session_.callsUnderWay_.back());
        session_.callsUnderWay_.pop_back();
        // callsMade_ keeps only the latest kCallsShown calls; beyond that the oldest is dropped.
        if (session_.callsMade_.size() > kCallsShown) session_.callsMade_.pop_front();
    }
    CallUnderWay(const CallUnderWay&) = delete;
    CallUnderWay& operator=(const CallUnderWay&) = delete;

private:
    HostSession& session_;
};

// Always gives the opcode number, plus the side and, when opcodeName knows it, the opcode's name;
// for example, an unknown side with opcode 7 gives just "host opcode 7".
std::string hostRequestText(Side side, std::int32_t opcode) {
    const std::string number = "host opcode " + std::to_string(opcode);
    if (side == Side::Unknown) return number;
    const char* name = side == Side::Dsp ? opcodeName(static_cast<DspHostOpcode>(opcode))
                                         : opcodeName(static_cast<GuiHostOpcode>(opcode));
    const std::string text = (side == Side::Dsp ? "DSP " : "GUI ") + number;
    return name == nullptr ? text : text + " (" + name + ")";
}

// Registers this session's address so hostCallback can find it.
HostSession::HostSession(const Plugin& plugin, EchoRules echo) : plugin_(plugin), echo_(echo) {
    LiveSessions& live = liveSessions();
    const std::lock_guard lock(live.lock);
    live.sessions.push_back(this);
}

HostSession::~HostSession() {
    // Close what is still open (each close forgets its record); the
    // instances may call back while closing, so the session stays live until then.
    while (!records_.empty()) {
        // The structured binding copies the key and side before close erases the entry, which
        // would otherwise invalidate them.
        const auto [record, side] = *records_.begin();
        if (side == Side::Gui) {
            close(static_cast<GuiInstanceRecord*>(record));
        } else {
            close(static_cast<DspInstanceRecord*>(record));
        }
    }
    LiveSessions& live = liveSessions();
    const std::lock_guard lock(live.lock);
    // erase(find(...)) relies on the session being in the list, where the constructor put it.
    live.sessions.erase(std::find(live.sessions.begin(), live.sessions.end(), this));
}

// Calls makeModule with the session counted as creating and the call recorded, then remembers the
// side of the returned record. A plug-in without makeModule, or a null record, gives null.
void* HostSession::make(std::int32_t index, std::int32_t code) {
    const MakeModuleFunction makeModule = plugin_.makeModule();
    if (makeModule == nullptr) return nullptr;
    void* record = nullptr;
    {
        // The scope ends before the record is registered, so requests made during makeModule are
        // matched through creating_, not records_.
        const CreationScope scope(creating_);
        const CallUnderWay underWay(*this, {PluginCall::Kind::Make, sideOfCode(code), code, index});
        creatingSide_ = sideOfCode(code);
        const PluginCodeRunning pluginCode;
        record = makeModule(index, code, &HostSession::hostCallback, hostValue());
    }
    if (record == nullptr) return nullptr;
    // A code other than DSP or GUI returns the record unregistered, so its callbacks are answered
    // as coming from an unknown record.
    if (code == static_cast<std::int32_t>(InstanceType::Dsp)) {
        records_[record] = Side::Dsp;
    } else if (code == static_cast<std::int32_t>(InstanceType::Gui)) {
        records_[record] = Side::Gui;
        // operator[] creates the entry and resetPins sizes it to the current pins, so the at()
        // lookups in setPin and answerGui find it.
        resetPins(guiPins_[static_cast<GuiInstanceRecord*>(record)]);
    }
    return record;
}

DspInstanceRecord* HostSession::createDsp() {
    return static_cast<DspInstanceRecord*>(make(0, static_cast<std::int32_t>(InstanceType::Dsp)));
}

GuiInstanceRecord* HostSession::createGui() {
    return static_cast<GuiInstanceRecord*>(make(0, static_cast<std::int32_t>(InstanceType::Gui)));
}

template <typename Record>
ResultWord HostSession::send(Record* record, const char* side, std::int32_t opcode,
                             std::int32_t index, std::int32_t value, void* pointer,
                             float floatValue) {
    // A record without a dispatcher entry is reported as a fault and answered with 0 instead of
    // being called.
    if (record->dispatcherEntry == nullptr) {
        fault(std::string("the ") + side + " record has no dispatcher entry");
        return 0;
    }
    // The side recorded for the call comes from the record's type, chosen at compile time.
    const Side callSide = std::is_same_v<Record, DspInstanceRecord> ? Side::Dsp : Side::Gui;
    const CallUnderWay underWay(*this, {PluginCall::Kind::Dispatch, callSide, opcode, index});
    const PluginCodeRunning pluginCode;
    return record->dispatcherEntry(record, opcode, index, value, pointer, floatValue);
}

ResultWord HostSession::sendDsp(DspInstanceRecord* record, std::int32_t opcode, std::int32_t index,
                                std::int32_t value, void* pointer, float floatValue) {
    return send(record, "DSP", opcode, index, value, pointer, floatValue);
}

ResultWord HostSession::sendGui(GuiInstanceRecord* record, std::int32_t opcode, std::int32_t index,
                                std::int32_t value, void* pointer, float floatValue) {
    return send(record, "GUI", opcode, index, value, pointer, floatValue);
}

void HostSession::sendEvent(DspInstanceRecord* record, DspEvent& event) {
    if (record->eventEntry == nullptr) {
        fault("the DSP record has no event entry");
        return;
    }
    const CallUnderWay underWay(
        *this, {PluginCall::Kind::Event, Side::Dsp, static_cast<std::int32_t>(event.type), 0});
    const PluginCodeRunning pluginCode;
    // The event entry is given record->object, not the record itself.
    record->eventEntry(record->object, &event);
}

ResultWord HostSession::close(DspInstanceRecord* record) {
    const ResultWord answer = sendDsp(record, word(DspOpcode::Close));
    // The record is forgotten whatever the close answered, even when the dispatcher entry was
    // missing, so the destructor's loop makes progress.
    records_.erase(record);
    return answer;
}

ResultWord HostSession::close(GuiInstanceRecord* record) {
    const ResultWord answer = sendGui(record, word(GuiOpcode::Close));
    records_.erase(record);
    guiPins_.erase(record);
    return answer;
}

// Replaces the pins and their labels, then resets every open GUI instance, because its word and
// text vectors were sized to the old pins.
void HostSession::setPins(std::vector<PinInfo> pins) {
    pins_ = std::move(pins);
    lists_.clear();
    for (const PinInfo& pin : pins_) lists_.push_back(pin.labels());
    for (auto& [record, values] : guiPins_) resetPins(values);
}

void HostSession::resetPins(GuiPins& values) const {
    values.words.clear();
    for (std::size_t pin = 0; pin < pins_.size(); ++pin) {
        // A list pin starts at its list's initial value and any other pin at 0; texts start empty
        // and no notice is pending.
        values.words.push_back(pins_[pin].isList() ? lists_[pin].initialValue() : 0);
    }
    values.texts.assign(pins_.size(), std::string());
    values.pending.clear();
}

std::int32_t HostSession::pinWord(GuiInstanceRecord* record, std::int32_t pin) const {
    const auto found = guiPins_.find(record);
    // An unknown record or an out-of-range pin answers 0 instead of failing.
    if (found == guiPins_.end() || pin < 0 ||
        static_cast<std::size_t>(pin) >= found->second.words.size()) {
        return 0;
    }
    return found->second.words[static_cast<std::size_t>(pin)];
}

StepOutcome HostSession::setPin(GuiInstanceRecord* record, std::int32_t pin, std::int32_t word) {
    auto& values = guiPins_.at(record);
    // An out-of-range pin stores nothing but is still notified; an unknown record makes at()
    // throw.
    if (pin >= 0 && static_cast<std::size_t>(pin) < values.words.size()) {
        values.words[static_cast<std::size_t>(pin)] = word;
    }
    return notify(record, pin);
}

StepOutcome HostSession::notify(GuiInstanceRecord* record, std::int32_t pin) {
    // Queued with generation 0, as a notice the host caused directly.
    guiPins_.at(record).pending.push_back({pin, 0});
    return settle(record);
}

StepOutcome HostSession::notifyEveryPin(GuiInstanceRecord* record) {
    auto& pending = guiPins_.at(record).pending;
    for (const PinInfo& pin : pins_) pending.push_back({pin.index, 0});
    return settle(record);
}

// Delivers the queued notices in order as GuiOpcode::PinChanged, with step_ pointing at this
// outcome so that writes made during delivery are recorded in it. Delivery stops unsettled,
// dropping the rest of the queue, once maxNotices have gone out or the next notice's generation
// exceeds maxGeneration. For example, with maxGeneration 2, a module that answers each notice with
// a changing write delivers generations 0, 1 and 2 and then stops at the generation-3 notice.
StepOutcome HostSession::settle(GuiInstanceRecord* record) {
    StepOutcome outcome;
    step_ = &outcome;
    int delivered = 0;
    for (;;) {
        // Looked up anew each time: the module may not close itself, but the
        // map may grow while a notice runs.
        auto found = guiPins_.find(record);
        if (found == guiPins_.end() || found->second.pending.empty()) break;
        auto& pending = found->second.pending;
        if (delivered >= echo_.maxNotices || pending.front().generation > echo_.maxGeneration) {
            outcome.settled = false;
            pending.clear();
            break;
        }
        const PendingNotice notice = pending.front();
        pending.pop_front();
        outcome.notices.push_back({notice.pin, notice.generation});
        ++delivered;
        // answerWrite adds one to generation_ for the notices this delivery causes.
        generation_ = notice.generation;
        say([&] { return "notice " + pinName(notice.pin); });
        sendGui(record, word(GuiOpcode::PinChanged), notice.pin);
    }
    // Resetting these means writes made outside a settle, such as during make or close, are
    // recorded in no outcome and queue generation-1 notices.
    step_ = nullptr;
    generation_ = 0;
    return outcome;
}

// The static entry that every instance calls back through. It picks the session that answers in
// this order: the innermost calling session on this thread if it owns the record or is creating;
// then any live session that owns the record; then any session that is creating; and last the
// newest live session, which reports the record as unknown. With no session alive it answers 0.
ResultWord QK_CDECL HostSession::hostCallback(void* record, std::int32_t opcode, std::int32_t index,
                                              std::int32_t value, void* pointer, float floatValue) {
    const HostCodeRunning hostCode;  // what the host allocates here is its own
    const HostRequest request{Side::Unknown, opcode, index, value, pointer, floatValue};
    // Most often the session whose call is under way on this thread: found
    // without looking at the sessions of other threads.
    if (!callingSessions.empty()) {
        HostSession* calling = callingSessions.back();
        if (calling->records_.count(record) != 0 || calling->creating_ > 0) {
            return calling->receive(record, request);
        }
    }
    // The list is copied under the lock and searched outside it, so the lock is not held while
    // receive runs.
    std::vector<HostSession*> sessions;
    {
        LiveSessions& live = liveSessions();
        const std::lock_guard lock(live.lock);
        sessions = live.sessions;
    }
    for (HostSession* session : sessions) {
        if (session->records_.count(record) != 0) return session->receive(record, request);
    }
    // No session knows the record: the instance is still being created, or
    // the module passed something other than its record.
    for (HostSession* session : sessions) {
        if (session->creating_ > 0) return session->receive(record, request);
    }
    if (!sessions.empty()) return sessions.back()->receive(record, request);
    return 0;
}

// Each request is stored in requests_ and announced to onRequest before it is answered. A DSP
// request gets an answer only for PinCount, which is the pin count; GUI requests go to answerGui;
// a request from no known record gets 0 and a fault.
ResultWord HostSession::receive(void* record, HostRequest request) {
    const auto found = records_.find(record);
    // The side comes from records_, not from the request, so a record that is still being created
    // reads as Unknown.
    request.side = found == records_.end() ? Side::Unknown : found->second;
    requests_.push_back(request);
    if (onRequest) onRequest();
    // Requests with no instance's record are traced through their fault, and GUI pin requests in
    // answerGui, so the generic "asks" line is skipped for them.
    if (!isTracedOnItsOwn(request)) {
        say([&] {
            return "  asks " + hostRequestText(request.side, request.opcode) + " for index " +
                   std::to_string(request.index) + ", value " + std::to_string(request.value);
        });
    }
    switch (request.side) {
        case Side::Dsp:
            return request.opcode == toWord(DspHostOpcode::PinCount)
                       ? static_cast<ResultWord>(pins_.size())
                       : 0;
        case Side::Gui:
            return answerGui(static_cast<GuiInstanceRecord*>(record), request);
        case Side::Unknown:
            break;
    }
    if (creating_ > 0) {
        fault(hostRequestText(creatingSide_, request.opcode) + " for index " +
              std::to_string(request.index) +
              " arrived while makeModule was still creating the instance");
    } else {
        fault("host opcode " + std::to_string(request.opcode) + " arrived with " +
              hexText(reinterpret_cast<std::uintptr_t>(record)) +
              ", which is not the record of any instance");
    }
    return 0;
}

bool HostSession::pinExists(const HostRequest& request) {
    // For example, a request for pin 5 on a module with 5 pins faults and gets 0.
    if (request.index >= 0 && static_cast<std::size_t>(request.index) < pins_.size()) return true;
    fault(hostRequestText(Side::Gui, request.opcode) + " for pin " + std::to_string(request.index) +
          ", but the module has " + std::to_string(pins_.size()) + " pins");
    return false;
}

// Only opcodes whose index names a pin are answered, and the pin must exist before its slot is
// indexed.
ResultWord HostSession::answerGui(GuiInstanceRecord* record, const HostRequest& request) {
    // Requests the host has nothing to answer for.
    if (!indexNamesPin(static_cast<GuiHostOpcode>(request.opcode))) return 0;
    if (!pinExists(request)) return 0;
    const auto pin = static_cast<std::size_t>(request.index);
    // at() needs the record to have values, which make gives every GUI record it registers.
    GuiPins& values = guiPins_.at(record);
    switch (static_cast<GuiHostOpcode>(request.opcode)) {
        case GuiHostOpcode::ReadValue:
            if (request.pointer == nullptr) {
                fault(hostRequestText(Side::Gui, request.opcode) + " for " +
                      pinName(request.index) + " with a null slot");
                return 0;
            }
            std::memcpy(request.pointer, &values.words[pin], sizeof(std::int32_t));
            say([&] {
                return "  reads " + pinName(request.index) + ": " +
                       std::to_string(values.words[pin]);
            });
            return 0;
        case GuiHostOpcode::WriteValue:
            return answerWrite(record, request.index, request);
        case GuiHostOpcode::WriteText:
            if (request.pointer == nullptr) {
                fault(hostRequestText(Side::Gui, request.opcode) + " for " +
                      pinName(request.index) + " with a null text");
                return 0;
            }
            values.texts[pin] = *copyPluginText(static_cast<const char*>(request.pointer));
            say([&] { return "  writes " + pinName(request.index) + " text"; });
            return 0;
        case GuiHostOpcode::ReadText:
            say([&] { return "  reads " + pinName(request.index) + " text"; });
            // The answer is the address of the stored string, which stays valid until that pin's
            // text is written again, the pins are reset or the instance is closed.
            return reinterpret_cast<ResultWord>(values.texts[pin].c_str());
        // The remaining pin opcodes read wide text; a null pointer asks for the length.
        default:
            say([&] {
                return "  reads " + pinName(request.index) +
                       (request.pointer == nullptr ? " wide text length" : " wide text");
            });
            return answerWideText(values.texts[pin], request);
    }
}

// Stores the written word, records the write in the outcome being settled if there is one, and
// queues a notice one generation past the current one. For example, on a float pin, 1.0f is stored
// as its bit pattern 0x3F800000 read as an int32.
ResultWord HostSession::answerWrite(GuiInstanceRecord* record, std::int32_t pin,
                                    const HostRequest& request) {
    auto& values = guiPins_.at(record);
    const auto slot = static_cast<std::size_t>(pin);
    // Float pins carry the value in the float argument, all others in the value.
    const std::int32_t written =
        pins_[slot].isFloat() ? std::bit_cast<std::int32_t>(request.floatValue) : request.value;
    // Checked before storing, so every pin, this one included, is judged on its value before the
    // write.
    expectPinValue(values, slot, written);
    const bool changed = values.words[slot] != written;
    values.words[slot] = written;
    say([&] {
        return "  writes " + pinName(pin) + " = " + std::to_string(written) +
               (changed ? "" : " (unchanged)");
    });
    if (step_ != nullptr) step_->writes.push_back({pin, written, changed});
    // An unchanged value is not echoed unless everyWrite is set, so a module that writes back the
    // value it was told can settle.
    if (changed || echo_.everyWrite) values.pending.push_back({pin, generation_ + 1});
    return 0;
}

// A boolean must hold 0 or 1, a list pin with items must name one of them, and any other pin may
// hold any word.
bool HostSession::holdsValueOf(std::size_t pin, std::int32_t word) const {
    if (pins_[pin].isBool()) return word == 0 || word == 1;
    // A list without items is the list text's fault, reported where list texts are checked.
    const ListLabels& list = lists_[pin];
    return !pins_[pin].isList() || list.items.empty() || list.hasValue(word);
}

void HostSession::expectPinValue(const GuiPins& values, std::size_t pin, std::int32_t written) {
    if (holdsValueOf(pin, written)) return;
    // The write is faulted only when every pin, this one's old word included, currently holds a
    // valid value.
    for (std::size_t other = 0; other < values.words.size(); ++other) {
        if (!holdsValueOf(other, values.words[other])) return;  // garbage in, garbage out
    }
    const PinInfo& info = pins_[pin];
    const std::string what = hostRequestText(Side::Gui, toWord(GuiHostOpcode::WriteValue)) +
                             " for " + info.displayName() + " wrote " + std::to_string(written);
    if (info.isBool()) {
        fault(what + ", but a boolean holds 0 or 1");
    } else {
        fault(what + ", which names no item of the list \"" + *info.listText + "\"");
    }
}

// For example, text "ab" has length 3; with value 2 the buffer gets 'a' and then the terminator.
// Each byte becomes one unit as it stands.
ResultWord HostSession::answerWideText(const std::string& text, const HostRequest& request) {
    // First request: the length in 16-bit units, terminator included; the
    // second fills at most `value` units of the caller's buffer.
    const auto length = static_cast<std::int32_t>(text.size() + 1);
    if (request.pointer == nullptr) return length;
    const std::int32_t room = std::min(request.value, length);
    // A zero or negative room writes nothing at all.
    if (room <= 0) return 0;
    auto* buffer = static_cast<WideChar*>(request.pointer);
    for (std::int32_t i = 0; i + 1 < room; ++i) {
        buffer[i] = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
    }
    buffer[room - 1] = 0;
    return 0;
}

// Describes a recorded call for fault messages; among dispatch calls, only PinChanged shows its
// pin and DescribePin its index.
std::string HostSession::callText(const PluginCall& call) const {
    switch (call.kind) {
        case PluginCall::Kind::Make:
            return "makeModule(" + std::to_string(call.index) + ", " + std::to_string(call.opcode) +
                   ")";
        case PluginCall::Kind::Event:
            return "the DSP event entry (event type " + std::to_string(call.opcode) + ")";
        case PluginCall::Kind::Dispatch:
            break;
    }
    const bool dsp = call.side == Side::Dsp;
    const char* name = dsp ? opcodeName(static_cast<DspOpcode>(call.opcode))
                           : opcodeName(static_cast<GuiOpcode>(call.opcode));
    std::string text = (dsp ? "DSP opcode " : "GUI opcode ") + std::to_string(call.opcode);
    if (name != nullptr) text += std::string(" (") + name + ")";
    if (!dsp && call.opcode == word(GuiOpcode::PinChanged))
        return text + " for " + pinName(call.index);
    if (dsp && call.opcode == word(DspOpcode::DescribePin)) {
        return text + " for index " + std::to_string(call.index);
    }
    return text;
}

// One line: the call, the exception's text, and the calls before it.
std::string HostSession::describeStoppedException(const std::string& what) {
    // The call that threw is the innermost one still under way, or the plug-in in general when
    // none is recorded; the earlier calls follow, oldest first.
    std::string message = callsUnderWay_.empty() ? std::string("a call of the plug-in")
                                                 : callText(callsUnderWay_.back());
    message += " threw an exception, which the plug-in stopped: " + what;
    if (!callsMade_.empty()) {
        message += " (after ";
        for (std::size_t i = 0; i < callsMade_.size(); ++i) {
            message += (i == 0 ? "" : "; ") + callText(callsMade_[i]);
        }
        message += ")";
    }
    fault(message);
    return message;
}

void HostSession::fault(const std::string& message) {
    // Every fault is both kept in faults_ and traced, indented under the step that caused it.
    faults_.add(message);
    say([&] { return "  fault: " + message; });
}

std::string HostSession::pinName(std::int32_t pin) const {
    // Names pins the same way the reports do, through pinNameAt.
    return pinNameAt(pins_, pin);
}
