// The host's side of plugin_lifetime_check: a plug-in DLL loaded by
// LoadLibrary, its instances made and called through their records, and a
// round of calls whose answers can be compared from one load, thread or
// copy of the DLL to another.
#pragma once

#include <cstdint>
#include <string>

#include <qk/binary/DspInstanceRecord.h>
#include <qk/binary/DspOpcode.h>
#include <qk/binary/GuiInstanceRecord.h>
#include <qk/binary/GuiOpcode.h>
#include <qk/binary/PluginExports.h>
#include <windows.h>

namespace lifetime {

// Prints "FAILED: " and the message as one line; answers false, for
// `return fail(...)`.
[[gnu::format(printf, 1, 2)]] bool fail(const char* format, ...);

// What the host keeps of one instance. Its address is the instance's host
// value, which the record carries, so the host's callback finds it from the
// record.
struct HostInstance {
    std::int32_t pinCount = 0;
    std::int32_t requests = 0;
    std::int32_t writtenSum = 0;  // every value the GUI instance wrote, added up
};

// The addresses a loaded DLL's image takes.
struct ImageRange {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;

    bool holds(const void* address) const {
        const auto at = reinterpret_cast<std::uintptr_t>(address);
        return at >= begin && at < end;
    }
};

struct Plugin {
    const char* path = nullptr;
    HMODULE module = nullptr;
    ImageRange image;
    qk::GetModulePropertiesFunction describe = nullptr;
    qk::MakeModuleFunction make = nullptr;
};

// Loads the DLL at `path` as a host does and finds its two exports.
bool loadPlugin(const char* path, Plugin& plugin);
// Frees the DLL, whose image must then be gone from the process.
bool unloadPlugin(Plugin& plugin);

// What one round of calls answered. Texts are kept with their offsets in the
// image, which stay the same wherever the loader puts it.
struct Answers {
    std::int32_t described = 0;
    std::string displayName;
    std::string identifier;
    std::string aboutText;
    std::uintptr_t textOffsets[3] = {};
    std::uint32_t moduleFlags = 0;
    std::uint32_t interfaceVersion = 0;
    std::int32_t pinCount = 0;
    std::int32_t dspRequests = 0;
    std::int32_t guiRequests = 0;
    std::int32_t guiWrittenSum = 0;

    bool operator==(const Answers&) const = default;
};

// One round: describes the module; makes a DSP instance, describes its
// pins, opens and closes it; makes a GUI instance, tells it each pin changed
// and closes it. `guiLock`, when given, is held around the GUI instance: a
// library's GUI instances are called on one thread at a time.
bool callRound(const Plugin& plugin, Answers& answers, CRITICAL_SECTION* guiLock);
// One line of what a round answered, for reports.
std::string summary(const Answers& answers);
// Whether `answers` are the `first` ones; says what differs when not.
bool sameAnswers(const Answers& answers, const Answers& first, const char* when);
// Whether every request the DLL made named one of our instances and, for a
// pin, one of its pins; says how many did not when not.
bool noStrayRequests();

// Makes a DSP instance and opens it with as many pins as it describes; null,
// said why, when the record is not right.
qk::DspInstanceRecord* makeOpenDsp(const Plugin& plugin, HostInstance& host);
// Makes a GUI instance and tells it that each of the host's pins has changed.
qk::GuiInstanceRecord* makeDrivenGui(const Plugin& plugin, HostInstance& host);

qk::ResultWord send(qk::DspInstanceRecord* record, qk::DspOpcode opcode, std::int32_t index = 0,
                    void* pointer = nullptr);
qk::ResultWord send(qk::GuiInstanceRecord* record, qk::GuiOpcode opcode, std::int32_t index = 0);

// Closes an instance, which answers 1 as it ends.
template <typename Record, typename Opcode>
bool closeInstance(Record* record, Opcode closeOpcode, const char* side) {
    const qk::ResultWord answer = send(record, closeOpcode);
    if (answer != 1) {
        return fail("closing the %s instance answered %ld", side, static_cast<long>(answer));
    }
    return true;
}

}  // namespace lifetime
