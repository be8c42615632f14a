#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <qk/binary/DspEvent.h>
#include <qk/binary/DspInstanceRecord.h>
#include <qk/binary/GuiInstanceRecord.h>
#include <qk/binary/HostCallback.h>

#include "loading/PinInfo.h"
#include "loading/Plugin.h"
#include "loading/RecordProblems.h"
#include "loading/StoppedExceptions.h"
#include "text/MessageList.h"

// Which side of the module a record belongs to, as far as the host knows.
enum class Side { Dsp, Gui, Unknown };

// One request an instance sent to the host, as received.
struct HostRequest {
    Side side;  // the side of the record it came with; Unknown for a record of no instance
    std::int32_t opcode;
    std::int32_t index;
    std::int32_t value;
    void* pointer;
    float floatValue;
};

// A pin-changed notice the host delivered during a step.
struct DeliveredNotice {
    std::int32_t pin;
    int generation;  // 0: the step's own notice; n + 1: caused by a write during generation n
};

// A write of the module's to a GUI pin during a step.
struct ModuleWrite {
    std::int32_t pin;
    std::int32_t word;  // the value written (float bits for a float pin)
    bool changed;       // the pin held another value before
};

struct StepOutcome {
    std::vector<DeliveredNotice> notices;
    std::vector<ModuleWrite> writes;
    bool settled = true;  // false: the echo limits stopped the notices
};

// Which module writes the host reports back with a notice, and how far it
// follows them.
struct EchoRules {
    bool everyWrite = false;  // also writes that leave the value as it was
    int maxGeneration = 32;   // notices caused by a chain of more writes are not sent
    int maxNotices = 256;     // nor more notices than this in one step
};

// The host side of one plug-in: it creates instances of the module, sends
// them opcodes, answers their requests, and holds every GUI pin's value as a
// host does, one set of values per GUI instance.
//
// Threads: a session is driven by one thread at a time; sessions on
// different threads may call their instances at once (the callback finds
// the session whose call is under way on its thread).
//
// Notice echo: a module write that changes a pin's value is reported back to
// the instance with a pin-changed notice of its own, after the notice that
// caused it has returned (a queue, never a nested call). A write that leaves
// the value as it was causes no notice, so a module that writes the value a
// pin already holds settles; EchoRules::everyWrite reports those as well,
// as a host that does not compare values would. The limits stop a module
// that never settles.
//
// Requests that break the interface (a record of no instance, a pin the
// module does not have, a null slot, a request while makeModule is still
// creating the instance) are answered with 0 and noted as faults. So is a
// write of a value the pin cannot hold (a boolean other than 0 or 1, a list
// value that names no item), which the host keeps all the same; but only
// while every pin of the instance holds one of its values: once the host
// itself has given a pin a value outside them, what the module makes of it
// is not held against the module.
//
// An exception that the plug-in's layer stops at one of its entries
// (StoppedExceptions.h) is a fault of the call under way, named with the pin
// of a notice, the exception's text and the calls the session made before it.
//
// Two other hosts drive plug-ins, for reasons of their own (said in each):
// the tests' RecordingHost (tests/support) and the fuzzer's (fuzz/PluginFuzzer.cpp).
class HostSession {
public:
    explicit HostSession(const Plugin& plugin, EchoRules echo = {});
    ~HostSession();  // closes every instance still open
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // The value every instance gets as its host value.
    qk::HostValue hostValue() const { return reinterpret_cast<qk::HostValue>(this); }

    // makeModule(index, code): the record, registered as an instance of the
    // given side when code is 1 or 2 and the answer is not null.
    void* make(std::int32_t index, std::int32_t code);
    qk::DspInstanceRecord* createDsp();
    qk::GuiInstanceRecord* createGui();

    // Opcodes through the record's dispatcher entry; close (opcode 1) also
    // forgets the instance. A null entry is a fault and answers 0.
    qk::ResultWord sendDsp(qk::DspInstanceRecord* record, std::int32_t opcode,
                           std::int32_t index = 0, std::int32_t value = 0, void* pointer = nullptr,
                           float floatValue = 0.0f);
    qk::ResultWord sendGui(qk::GuiInstanceRecord* record, std::int32_t opcode,
                           std::int32_t index = 0, std::int32_t value = 0, void* pointer = nullptr,
                           float floatValue = 0.0f);
    void sendEvent(qk::DspInstanceRecord* record, qk::DspEvent& event);
    qk::ResultWord close(qk::DspInstanceRecord* record);
    qk::ResultWord close(qk::GuiInstanceRecord* record);

    // The pin table: DSP opcode 14 answers its size, and GUI pins hold values
    // by it. Setting it gives every GUI instance its pins' initial values.
    void setPins(std::vector<PinInfo> pins);
    const std::vector<PinInfo>& pins() const { return pins_; }

    // A GUI pin's value as the host holds it (float bits for a float pin).
    std::int32_t pinWord(qk::GuiInstanceRecord* record, std::int32_t pin) const;
    // Sets the value, sends the pin-changed notice and follows the echoes.
    StepOutcome setPin(qk::GuiInstanceRecord* record, std::int32_t pin, std::int32_t word);
    // Sends the notice alone and follows the echoes.
    StepOutcome notify(qk::GuiInstanceRecord* record, std::int32_t pin);
    // Sends a notice for every pin, in pin order, as a host that refreshes
    // its GUI does, then follows the echoes.
    StepOutcome notifyEveryPin(qk::GuiInstanceRecord* record);

    const std::vector<HostRequest>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }
    // The faults found so far, one line each (see MessageList).
    std::vector<std::string> faults() const { return faults_.lines(); }
    void clearFaults() { faults_.clear(); }

    // When set, told in words, as they happen, about every notice, every
    // request of the module (pin reads and writes, text requests, the rest by
    // opcode) and every fault. Without it no such text is built.
    std::function<void(const std::string&)> trace;

    // When set, called at every request of the module, before it is
    // answered, on the thread that made the call: the threads check hands
    // the other threads their turn there.
    std::function<void()> onRequest;

    // The callback every instance gets.
    // Realigns the stack on entry: plug-in code may call with 4-byte alignment.
    [[gnu::force_align_arg_pointer]] static qk::ResultWord QK_CDECL
    hostCallback(void* record, std::int32_t opcode, std::int32_t index, std::int32_t value,
                 void* pointer, float floatValue);

private:
    // A call into the plug-in, as the session made it.
    struct PluginCall {
        enum class Kind { Make, Dispatch, Event } kind;
        Side side;
        std::int32_t opcode;  // the creation code of a make, the type of an event
        std::int32_t index;
    };
    // Marks a call as under way while it lives, and then as made.
    class CallUnderWay;

    std::string callText(const PluginCall& call) const;
    std::string describeStoppedException(const std::string& what);

    struct PendingNotice {
        std::int32_t pin;
        int generation;
    };
    struct GuiPins {
        std::vector<std::int32_t> words;
        std::vector<std::string> texts;
        std::deque<PendingNotice> pending;
    };

    template <typename Record>
    qk::ResultWord send(Record* record, const char* side, std::int32_t opcode, std::int32_t index,
                        std::int32_t value, void* pointer, float floatValue);
    qk::ResultWord receive(void* record, HostRequest request);
    qk::ResultWord answerGui(qk::GuiInstanceRecord* record, const HostRequest& request);
    qk::ResultWord answerWrite(qk::GuiInstanceRecord* record, std::int32_t pin,
                               const HostRequest& request);
    void expectPinValue(const GuiPins& values, std::size_t pin, std::int32_t written);
    bool holdsValueOf(std::size_t pin, std::int32_t word) const;
    qk::ResultWord answerWideText(const std::string& text, const HostRequest& request);
    bool pinExists(const HostRequest& request);
    void resetPins(GuiPins& pins) const;
    StepOutcome settle(qk::GuiInstanceRecord* record);
    void fault(const std::string& message);
    // Tells the trace, if there is one, what `describe` says; it is not called otherwise.
    template <typename Describe>
    void say(Describe describe) const {
        if (trace) trace(describe());
    }
    std::string pinName(std::int32_t pin) const;

    static constexpr std::size_t kMaxFaults = 50;
    static constexpr std::size_t kCallsShown =
        5;  // calls before a stopped exception its fault names

    const Plugin& plugin_;
    EchoRules echo_;
    std::vector<PinInfo> pins_;
    std::vector<ListLabels> lists_;  // each pin's list text, read once; empty but for list pins
    std::map<void*, Side> records_;  // the live instances' records
    std::map<qk::GuiInstanceRecord*, GuiPins> guiPins_;  // the values of each GUI instance's pins
    int creating_ = 0;                                   // makeModule calls in progress
    Side creatingSide_ = Side::Unknown;                  // the side the latest of them creates
    StepOutcome* step_ = nullptr;                        // the step being settled, if any
    int generation_ = 0;                                 // generation of the notice being delivered
    std::vector<HostRequest> requests_;
    MessageList faults_{kMaxFaults};
    std::vector<PluginCall> callsUnderWay_;  // innermost last
    std::deque<PluginCall> callsMade_;       // the latest calls that returned, the latest last
    StoppedExceptionWatch watch_{
        [this](const std::string& what) { return describeStoppedException(what); }};
};

// "GUI host opcode 15 (WriteValue)": a request by its number and the name
// the interface headers give it; "host opcode N" when the side is unknown.
std::string hostRequestText(Side side, std::int32_t opcode);
