// The host's side of plugin_lifetime_check (lifetime_host.h). The host
// answers the instances' requests as for pins that all hold 0 and empty
// texts, and counts them per instance.
#include "lifetime_host.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <qk/binary/HostCallback.h>
#include <qk/binary/ModuleDescription.h>
#include <qk/binary/PinDescription.h>

using namespace qk;

namespace lifetime {

namespace {

// Pins a DSP instance is asked to describe at most.
constexpr std::int32_t kMaxPins = 64;

// Requests that named no instance of ours or a pin it does not have: a host
// would misread them. Any thread may count one.
volatile LONG strayRequests = 0;

// The instance's host value is simply its address; hostInstanceOf turns it back into the
// HostInstance by reading the value the record carries.
HostValue hostValueOf(HostInstance& host) {
    return reinterpret_cast<HostValue>(&host);
}

// The HostInstance of the record a request came with: its magic word says
// which side's record it is, and so where its host value lies. Null for a
// record of neither side.
HostInstance* hostInstanceOf(void* record) {
    // A null record yields null, which hostCallback counts as a stray request.
    if (record == nullptr) return nullptr;
    // The first 32-bit word of the record is read as its magic word before the record's side is
    // known, so a record of either side must begin with it.
    const std::uint32_t magic = *static_cast<const std::uint32_t*>(record);
    HostValue value = 0;
    if (magic == DspInstanceRecord::kMagic) {
        value = static_cast<DspInstanceRecord*>(record)->hostValue;
    } else if (magic == GuiInstanceRecord::kMagic) {
        value = static_cast<GuiInstanceRecord*>(record)->hostValue;
    }
    // A record of neither side leaves value at 0, which becomes a null pointer and so a stray
    // request.
    return reinterpret_cast<HostInstance*>(value);
}

// The GUI side's requests, answered as for pins that all hold 0 and empty texts.
ResultWord answerGui(HostInstance& host, GuiHostOpcode opcode, std::int32_t index,
                     std::int32_t value, void* pointer) {
    static const char kEmptyText[] = "";
    // A pin-naming request is checked against [0, pinCount) before any answer: with pinCount 3,
    // index 3 or -1 counts as stray and answers 0.
    if (indexNamesPin(opcode) && (index < 0 || index >= host.pinCount)) {
        InterlockedIncrement(&strayRequests);
        return 0;
    }
    switch (opcode) {
        case GuiHostOpcode::ReadValue:
            // Every pin holds 0, so a read fills the caller's int32 with zero.
            if (pointer != nullptr) std::memset(pointer, 0, sizeof(std::int32_t));
            return 0;
        case GuiHostOpcode::WriteValue:
            // Each written value is added up, and the sum goes into Answers.guiWrittenSum, where
            // rounds are compared.
            host.writtenSum += value;
            return 0;
        case GuiHostOpcode::ReadText:
            // A static array, so the address handed back stays valid after the call returns.
            return reinterpret_cast<ResultWord>(kEmptyText);
        case GuiHostOpcode::ReadWideText:
            // The empty text: first its length with the terminator, then the terminator.
            if (pointer == nullptr) return 1;
            // The terminator is written only when value is at least 1; a value of 0 writes
            // nothing.
            if (value >= 1) *static_cast<std::uint16_t*>(pointer) = 0;
            return 0;
        default:
            return 0;
    }
}

ResultWord QK_CDECL hostCallback(void* record, std::int32_t opcode, std::int32_t index,
                                 std::int32_t value, void* pointer, float) {
    HostInstance* host = hostInstanceOf(record);
    if (host == nullptr) {
        InterlockedIncrement(&strayRequests);
        return 0;
    }
    // Only requests that name one of our records are counted, for both the DSP and the GUI side.
    ++host->requests;
    if (*static_cast<const std::uint32_t*>(record) == DspInstanceRecord::kMagic) {
        // The DSP side answers only PinCount, with the count found so far: during makeOpenDsp's
        // loop, this is the number of pins described before the current one.
        return opcode == toWord(DspHostOpcode::PinCount) ? host->pinCount : 0;
    }
    return answerGui(*host, static_cast<GuiHostOpcode>(opcode), index, value, pointer);
}

// The DOS header's e_lfanew leads to the NT headers, and the image spans [base, base +
// SizeOfImage): for a base of 0x10000000 and a SizeOfImage of 0x5000, holds accepts addresses up
// to 0x10004FFF.
ImageRange imageRange(HMODULE module) {
    const auto base = reinterpret_cast<std::uintptr_t>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return {base, base + nt->OptionalHeader.SizeOfImage};
}

// GetProcAddress answers a generic function pointer; the export is a
// function of known type.
template <typename Function>
Function findExport(HMODULE module, const char* name) {
    // Going through void* turns GetProcAddress's generic pointer into the export's known function
    // type.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Whether the image that began at `base` is still mapped there.
bool imageMapped(std::uintptr_t base) {
    MEMORY_BASIC_INFORMATION region;
    // VirtualQuery fills the whole structure on success, so any other size means the address could
    // not be queried and the image counts as unmapped.
    if (VirtualQuery(reinterpret_cast<void*>(base), &region, sizeof region) != sizeof region) {
        return false;
    }
    // Free memory, or memory belonging to some other allocation, at the old base both count as the
    // image being gone.
    return region.Type == MEM_IMAGE &&
           reinterpret_cast<std::uintptr_t>(region.AllocationBase) == base;
}

// A text the module hands out: static, so inside the DLL's image.
bool keepText(const Plugin& plugin, const char* text, const char* what, std::string& kept,
              std::uintptr_t& offset) {
    if (text == nullptr) return fail("getModuleProperties left the %s null", what);
    if (!plugin.image.holds(text)) {
        return fail("the %s at %p lies outside the DLL's image", what,
                    static_cast<const void*>(text));
    }
    kept = text;
    // The offset from the image's start, rather than the address, is kept so that answers from
    // loads at different bases still compare equal.
    offset = reinterpret_cast<std::uintptr_t>(text) - plugin.image.begin;
    return true;
}

bool describeModule(const Plugin& plugin, Answers& answers) {
    ModuleDescription description{};
    // Asking for module 0 must answer exactly 1; any other answer ends the round before the texts
    // are read.
    answers.described = plugin.describe(0, &description);
    if (answers.described != 1) {
        return fail("getModuleProperties(0) answered %ld", static_cast<long>(answers.described));
    }
    answers.moduleFlags = description.moduleFlags;
    answers.interfaceVersion = description.interfaceVersion;
    // The && stops at the first text that fails, so the offsets of the texts after it stay 0.
    return keepText(plugin, description.displayName, "display name", answers.displayName,
                    answers.textOffsets[0]) &&
           keepText(plugin, description.identifier, "identifier", answers.identifier,
                    answers.textOffsets[1]) &&
           keepText(plugin, description.aboutText, "about text", answers.aboutText,
                    answers.textOffsets[2]);
}

// A record makeModule answered: ours, with its entry in the DLL's own image.
template <typename Record>
bool checkRecord(const Plugin& plugin, const Record* record, HostInstance& host, const char* side) {
    if (record == nullptr) return fail("makeModule made no %s instance", side);
    // Both the magic word and the version must match the record type the side expects.
    if (record->magic != Record::kMagic || record->version != Record::kVersion) {
        return fail("the %s record starts with %08lx %08lx", side,
                    static_cast<unsigned long>(record->magic),
                    static_cast<unsigned long>(record->version));
    }
    // If the host value does not come back unchanged, hostCallback could not find this
    // HostInstance from the record.
    if (record->hostValue != hostValueOf(host)) {
        return fail("the %s record lost the host value", side);
    }
    if (!plugin.image.holds(reinterpret_cast<const void*>(record->dispatcherEntry))) {
        return fail("the %s record's dispatcher entry lies outside the DLL's image", side);
    }
    return true;
}

void* makeInstance(const Plugin& plugin, InstanceType type, HostInstance& host) {
    // The DLL is handed hostCallback and the host's address as the host value; its records must
    // carry that value back.
    return plugin.make(0, static_cast<std::int32_t>(type), &hostCallback, hostValueOf(host));
}

// Holds a critical section, if there is one, for the life of the object.
class Holding {
public:
    // A null section makes Holding do nothing, so callRound can run without a GUI lock.
    explicit Holding(CRITICAL_SECTION* section) : section_(section) {
        if (section_ != nullptr) EnterCriticalSection(section_);
    }
    ~Holding() {
        if (section_ != nullptr) LeaveCriticalSection(section_);
    }
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;

private:
    CRITICAL_SECTION* section_;
};

}  // namespace

bool fail(const char* format, ...) {
    char message[1024];
    va_list arguments;
    va_start(arguments, format);
    // Messages longer than 1023 characters are cut off; the formatted text is always terminated.
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    std::printf("FAILED: %s\n", message);
    return false;
}

bool loadPlugin(const char* path, Plugin& plugin) {
    plugin.path = path;
    // LOAD_WITH_ALTERED_SEARCH_PATH makes Windows look for the DLL's dependencies starting in the
    // DLL's own directory.
    plugin.module = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (plugin.module == nullptr) {
        return fail("cannot load %s: error %lu", path, static_cast<unsigned long>(GetLastError()));
    }
    plugin.image = imageRange(plugin.module);
    plugin.describe =
        findExport<GetModulePropertiesFunction>(plugin.module, kGetModulePropertiesName);
    plugin.make = findExport<MakeModuleFunction>(plugin.module, kMakeModuleName);
    // The library is freed when either export is missing; if both are missing, the message names
    // the properties export.
    if (plugin.describe == nullptr || plugin.make == nullptr) {
        FreeLibrary(plugin.module);
        plugin.module = nullptr;
        return fail("%s exports no %s", path,
                    plugin.describe == nullptr ? kGetModulePropertiesName : kMakeModuleName);
    }
    return true;
}

bool unloadPlugin(Plugin& plugin) {
    // When FreeLibrary fails, plugin.module stays set.
    if (!FreeLibrary(plugin.module)) {
        return fail("FreeLibrary of %s: error %lu", plugin.path,
                    static_cast<unsigned long>(GetLastError()));
    }
    plugin.module = nullptr;
    // The image must be gone after FreeLibrary; if anything still holds a reference to the DLL, it
    // stays mapped and the check fails here.
    if (imageMapped(plugin.image.begin)) {
        return fail("%s is still mapped at %p after FreeLibrary", plugin.path,
                    reinterpret_cast<void*>(plugin.image.begin));
    }
    return true;
}

std::string summary(const Answers& answers) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "\"%s\" (%s), flags %lu, interface %lu, %ld pins, DSP instance %ld requests, "
                  "GUI instance %ld requests writing %ld in all",
                  answers.displayName.c_str(), answers.identifier.c_str(),
                  static_cast<unsigned long>(answers.moduleFlags),
                  static_cast<unsigned long>(answers.interfaceVersion),
                  static_cast<long>(answers.pinCount), static_cast<long>(answers.dspRequests),
                  static_cast<long>(answers.guiRequests), static_cast<long>(answers.guiWrittenSum));
    // The line is cut off at 255 characters before it becomes a std::string.
    return line;
}

ResultWord send(DspInstanceRecord* record, DspOpcode opcode, std::int32_t index, void* pointer) {
    // The value and float arguments are always 0 on this path.
    return record->dispatcherEntry(record, static_cast<std::int32_t>(opcode), index, 0, pointer,
                                   0.0f);
}

ResultWord send(GuiInstanceRecord* record, GuiOpcode opcode, std::int32_t index) {
    return record->dispatcherEntry(record, static_cast<std::int32_t>(opcode), index, 0, nullptr,
                                   0.0f);
}

DspInstanceRecord* makeOpenDsp(const Plugin& plugin, HostInstance& host) {
    auto* record = static_cast<DspInstanceRecord*>(makeInstance(plugin, InstanceType::Dsp, host));
    if (!checkRecord(plugin, record, host, "DSP")) return nullptr;
    PinDescription description{};
    // Pins are asked for by index until one answers 0 or 64 are found: a DLL with three pins
    // answers nonzero for 0, 1 and 2 and 0 for 3, which leaves pinCount at 3.
    while (host.pinCount < kMaxPins &&
           send(record, DspOpcode::DescribePin, host.pinCount, &description) != 0) {
        ++host.pinCount;
    }
    // The instance is opened only after all its pins are described; the answer to Open is not
    // checked.
    send(record, DspOpcode::Open);
    return record;
}

GuiInstanceRecord* makeDrivenGui(const Plugin& plugin, HostInstance& host) {
    auto* record = static_cast<GuiInstanceRecord*>(makeInstance(plugin, InstanceType::Gui, host));
    if (!checkRecord(plugin, record, host, "GUI")) return nullptr;
    // The GUI is told about every pin from 0 to pinCount-1, and its requests about those pins are
    // checked against the same count.
    for (std::int32_t pin = 0; pin < host.pinCount; ++pin) {
        send(record, GuiOpcode::PinChanged, pin);
    }
    return record;
}

bool callRound(const Plugin& plugin, Answers& answers, CRITICAL_SECTION* guiLock) {
    if (!describeModule(plugin, answers)) return false;
    HostInstance dspHost;
    DspInstanceRecord* dsp = makeOpenDsp(plugin, dspHost);
    // The DSP instance is closed before the GUI instance is made; a bad record or a close that
    // does not answer 1 ends the round with answers only partly filled.
    if (dsp == nullptr || !closeInstance(dsp, DspOpcode::Close, "DSP")) return false;
    answers.pinCount = dspHost.pinCount;
    answers.dspRequests = dspHost.requests;

    // The lock is taken only once the DSP instance is closed, and it is held until the function
    // returns, so it covers making, driving and closing the GUI instance.
    Holding holding(guiLock);
    HostInstance guiHost;
    // The GUI's pin range comes from what the DSP instance described, so pin checks on the GUI
    // side use the same count.
    guiHost.pinCount = answers.pinCount;
    GuiInstanceRecord* gui = makeDrivenGui(plugin, guiHost);
    if (gui == nullptr || !closeInstance(gui, GuiOpcode::Close, "GUI")) return false;
    answers.guiRequests = guiHost.requests;
    answers.guiWrittenSum = guiHost.writtenSum;
    return true;
}

bool sameAnswers(const Answers& answers, const Answers& first, const char* when) {
    // The defaulted comparison covers every field, texts and their offsets included.
    if (answers == first) return true;
    return fail("%s answered %s; the first time: %s", when, summary(answers).c_str(),
                summary(first).c_str());
}

bool noStrayRequests() {
    // The counter is raised with InterlockedIncrement from any thread; here it is only read, once
    // each thread's requests are over.
    if (strayRequests == 0) return true;
    return fail("%ld requests named no instance of ours or a pin it lacks",
                static_cast<long>(strayRequests));
}

}  // namespace lifetime
