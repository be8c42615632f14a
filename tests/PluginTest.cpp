// Both plug-ins, loaded as a host loads them and driven only through their
// two exports and the entries of the records they hand out. One test body
// for every plug-in file: the shared objects of this build and, in the
// 32-bit build, the shipped Windows DLLs through our PE loader.
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qk/binary/DspInstanceRecord.h>
#include <qk/binary/GuiInstanceRecord.h>
#include <qk/binary/PinDescription.h>

#include "InterfaceCalls.h"
#include "LoadedPlugin.h"
#include "RecordingHost.h"
#include "loading/Plugin.h"
#include "text/BadInput.h"
#include "validation/ValidationCheck.h"

using namespace qk;

namespace {

#if defined(QK_WIN32_PLUGIN_DIR)
// When QK_WIN32_PLUGIN_DIR is defined, pluginFiles adds a second, DLL-format entry for each row of
// kPlugins, and path() builds each DLL's path from this directory.
constexpr const char* kWindowsPluginDir = QK_WIN32_PLUGIN_DIR;
#else
// Null here makes pluginFiles add no DLL entries, so path() never reaches the branch that copies
// this into a string.
constexpr const char* kWindowsPluginDir = nullptr;  // this build runs no Windows DLL
#endif

// One pin as describe-pin (opcode 6) must report it. Direction and datatype are compared with the
// raw words the plug-in writes, for example direction 1 for "Out".
struct ExpectedPin {
    const char* name;
    std::int32_t direction;
    std::int32_t datatype;
    const char* listText;  // null: the field is left as the host put it
};

// The module's description and its three pins in index order. pins[i] is compared with the answer
// to opcode 6 for index i, so the array length fixes how many indices the describe test expects to
// succeed.
struct ExpectedPlugin {
    const char* file;
    const char* displayName;
    const char* identifier;
    const char* firstAboutLine;
    std::array<ExpectedPin, 3> pins;
};

// The two plug-ins mirror each other: one has the list text on its "Mode" input, the other on its
// "Out" output. Datatype 0 always comes with the list text "OFF,ON", and datatype 4 with none.
const ExpectedPlugin kPlugins[] = {
    {"Tarvolane",
     "QK Tarvolane",
     "QK Tarvolane 1.0",
     "Convert a list with the labels ON or OFF to a single bool",
     {{{"Mode", 0, 0, "OFF,ON"}, {"Invert", 0, 4, nullptr}, {"Out", 1, 4, nullptr}}}},
    {"Morvessa",
     "QK morvessa",
     "QK Morvessa 1.0",
     "Convert bool to list with the labels ON or OFF",
     {{{"Mode", 0, 4, nullptr}, {"Invert", 0, 4, nullptr}, {"Out", 1, 0, "OFF,ON"}}}},
};

enum class PluginFormat { SharedObject, WindowsDll };

// One plug-in file to test, and what its module must say.
struct PluginFile : ExpectedPlugin {
    // Chooses how path() finds the file and which suffix testName() adds. This lets the same
    // ExpectedPlugin appear once per format without clashing test names.
    PluginFormat format;

    std::string path() const {
        // Shared objects are found through pluginPath by file name alone. DLLs are found under
        // kWindowsPluginDir, for example "<dir>/Tarvolane.dll".
        if (format == PluginFormat::SharedObject) return pluginPath(file);
        // Appended piece by piece: gcc 12 warns falsely of a chain of + on a
        // string here (-Warray-bounds in its inlined copy).
        std::string dll = kWindowsPluginDir;
        dll.append("/").append(file).append(".dll");
        return dll;
    }
    std::string testName() const {
        return std::string(file) + (format == PluginFormat::SharedObject ? "_so" : "_dll");
    }
};

// Shared-object entries come first, one per kPlugins row, then DLL entries only when a DLL
// directory is configured. With two plug-ins this gives 2 or 4 parameters.
std::vector<PluginFile> pluginFiles() {
    std::vector<PluginFile> files;
    for (const ExpectedPlugin& plugin : kPlugins) {
        files.push_back({plugin, PluginFormat::SharedObject});
    }
    if (kWindowsPluginDir != nullptr) {
        for (const ExpectedPlugin& plugin : kPlugins) {
            files.push_back({plugin, PluginFormat::WindowsDll});
        }
    }
    return files;
}

// gtest calls this to print a parameter, so failure messages show the file path rather than the
// raw bytes of the struct.
void PrintTo(const PluginFile& plugin, std::ostream* out) {
    *out << plugin.path();
}

// The callback every instance gets. DLL code keeps only 4-byte stack
// alignment, so the host's entry realigns before the recording host runs.
[[gnu::force_align_arg_pointer]] ResultWord QK_CDECL
hostEntryRealigned(void* record, std::int32_t opcode, std::int32_t index, std::int32_t value,
                   void* pointer, float floatValue) {
    // Forwards all six arguments unchanged, so each recorded call matches exactly what the plug-in
    // sent.
    return RecordingHost::callback()(record, opcode, index, value, pointer, floatValue);
}

// Filler written over every record the host hands in. Any byte still equal to it afterwards was
// left untouched by the plug-in.
constexpr std::uint8_t kPattern = 0xA5;

class PluginTest : public ::testing::TestWithParam<PluginFile> {
protected:
    void SetUp() override {
        const std::string path = GetParam().path();
        // A missing DLL fails with the commands that build it, instead of a loader error. FAIL
        // ends SetUp at once, and gtest then skips the test body, as it does for a BadInput from
        // loading or from the export check.
        if (GetParam().format == PluginFormat::WindowsDll && !std::filesystem::exists(path)) {
            FAIL() << path << " is missing: build the win32 preset first "
                   << "(cmake --preset win32 && cmake --build --preset win32)";
        }
        try {
            plugin = loadPlugin(path);
            requireExports(*plugin);
        } catch (const BadInput& error) {
            FAIL() << error.what();
        }
        // The host sets an answer only for the DSP side's pin-count request (opcode 14), using the
        // current pinCount. Every other request gets no set answer and is left to RecordingHost's
        // own handling.
        host.answer = [this](const HostCall& call) -> std::optional<ResultWord> {
            if (isDspRecord(call.record) && call.opcode == 14) return pinCount;
            return std::nullopt;
        };
    }

    // Tells the two record kinds apart by their first 32-bit word. memcpy reads it without
    // assuming the alignment or type of the record.
    static bool isDspRecord(void* record) {
        std::uint32_t magic = 0;
        std::memcpy(&magic, record, sizeof magic);
        return magic == DspInstanceRecord::kMagic;
    }

    // The two exports, called as a host calls them (InterfaceCalls.h).
    std::int32_t getModuleProperties(std::int32_t index, ModuleDescription* description) const {
        return callGetModuleProperties(plugin->getModuleProperties(), index, description);
    }
    void* makeModule(std::int32_t index, std::int32_t instanceType) {
        // Every instance gets the realigning entry as its callback and the recording host's value,
        // so each request it sends lands in host.calls().
        return callMakeModule(plugin->makeModule(), index, instanceType, &hostEntryRealigned,
                              host.hostValue());
    }
    // Module 0 with creation code 1 gives a DSP record, and code 2 gives a GUI record. The casts
    // assume the plug-in answers the matching record type; callers check for null.
    DspInstanceRecord* makeDsp() { return static_cast<DspInstanceRecord*>(makeModule(0, 1)); }
    GuiInstanceRecord* makeGui() { return static_cast<GuiInstanceRecord*>(makeModule(0, 2)); }
    // These helpers always pass value 0 and float 0.0, so the tests vary only the opcode, the
    // index and, for DSP, the pointer.
    static ResultWord dsp(DspInstanceRecord* record, std::int32_t opcode, std::int32_t index = 0,
                          void* pointer = nullptr) {
        return callDspDispatcher(record, opcode, index, 0, pointer, 0.0f);
    }
    static ResultWord gui(GuiInstanceRecord* record, std::int32_t opcode, std::int32_t index = 0) {
        return callGuiDispatcher(record, opcode, index, 0, nullptr, 0.0f);
    }

    std::unique_ptr<Plugin> plugin;
    RecordingHost host;
    // host.answer reads this at each opcode-14 request. The open test changes it between
    // instances, including 0 and a negative count.
    ResultWord pinCount = 3;
};

// The rules every plug-in's exports follow are the validator's checks
// (tools/modhost/validation/checks/ExportChecks.cpp): the description of module 0 and of
// unknown modules, byte by byte, and null from makeModule for an unknown
// module or creation code, without a host request.
TEST_P(PluginTest, ExportsPassTheValidatorsChecks) {
    // Three of the validator's checks, looked up by name. A null lookup means the name is not
    // registered, and the ASSERT ends the whole test at that name.
    for (const char* name : {"description", "unknown-index", "unknown-creation-code"}) {
        const ValidationCheck* check = checkNamed(name);
        ASSERT_NE(check, nullptr) << name;
        const CheckResult result = check->run(*plugin, CheckSettings{});
        EXPECT_EQ(result.status, CheckStatus::Passed)
            << name << ": " << ::testing::PrintToString(result.details);
    }
}

// The layer's answer without a record to write (the validator does not ask this).
TEST_P(PluginTest, DescriptionWithoutARecordAnswersNoModule) {
    // Both the known module 0 and the unknown module 1 answer 0 when the record pointer is null.
    for (std::int32_t index : {0, 1}) EXPECT_EQ(getModuleProperties(index, nullptr), 0) << index;
}

// What this project's plug-ins say of themselves.
TEST_P(PluginTest, DescriptionOfModuleZero) {
    // The description is written into 64 filled bytes rather than a zeroed struct, so the checks
    // do not depend on the plug-in finding zeros there.
    std::array<std::uint8_t, 64> bytes;
    bytes.fill(kPattern);
    auto* description = reinterpret_cast<ModuleDescription*>(bytes.data());
    ASSERT_EQ(getModuleProperties(0, description), 1);
    EXPECT_STREQ(description->displayName, GetParam().displayName);
    EXPECT_STREQ(description->identifier, GetParam().identifier);

    std::vector<std::string> lines;
    std::stringstream about(description->aboutText);
    // getline splits "a\n\nb" into three lines, a, "" and b. It yields no empty piece after a
    // final line feed, which is why back() is checked separately below.
    for (std::string line; std::getline(about, line, '\n');) lines.push_back(line);
    const std::string aboutText = description->aboutText;
    ASSERT_EQ(lines.size(), 5u) << aboutText;
    EXPECT_EQ(lines[0], GetParam().firstAboutLine);
    EXPECT_EQ(lines[1], "version 1.0");
    EXPECT_EQ(lines[2], "by Quennick");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "https://quennick.example/");
    // These two checks restate the shape apart from the line split: no trailing line feed, and
    // never two empty lines in a row.
    EXPECT_NE(aboutText.back(), '\n');
    EXPECT_EQ(aboutText.find("\n\n\n"), std::string::npos);
}

TEST_P(PluginTest, RecordsOfBothSidesLeadToTheirOwnInstances) {
    DspInstanceRecord* first = makeDsp();
    DspInstanceRecord* second = makeDsp();
    GuiInstanceRecord* guiRecord = makeGui();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(guiRecord, nullptr);
    EXPECT_NE(first, second);
    // Two DSP creations must give distinct records and distinct objects, so the instances share no
    // state through one object.
    EXPECT_NE(first->object, second->object);
    for (DspInstanceRecord* record : {first, second}) {
        EXPECT_EQ(record->magic, 0x5345504Cu);
        EXPECT_EQ(record->version, 1u);
        EXPECT_EQ(record->hostValue, host.hostValue());
        // The record is embedded in its object: the object word names the
        // instance that holds this very record, at the same place in each.
        const auto offset =
            reinterpret_cast<const char*>(record) - reinterpret_cast<const char*>(record->object);
        // Each record must sit at the same positive offset, below 64, inside its object. For
        // example, offset 8 in both records passes, while a record allocated apart from its object
        // would give an unrelated or negative difference.
        EXPECT_EQ(offset, reinterpret_cast<const char*>(first) -
                              reinterpret_cast<const char*>(first->object));
        EXPECT_GT(offset, 0);
        EXPECT_LT(offset, 64);
        EXPECT_EQ(record->reserved1, 0u);
        for (std::uint32_t word : record->reserved2) EXPECT_EQ(word, 0u);
    }
    EXPECT_EQ(guiRecord->magic, 0x5345504Du);
    EXPECT_EQ(guiRecord->version, 1u);
    EXPECT_EQ(guiRecord->hostValue, host.hostValue());
    EXPECT_NE(guiRecord->object, nullptr);
    for (std::uint32_t word : guiRecord->reserved) EXPECT_EQ(word, 0u);
#if defined(__i386__)
    // The host's view: exactly these 32-bit words.
    std::uint32_t words[12];
    // The word-by-word read holds only on 32-bit x86, where each pointer fills one word. The GUI
    // record orders its fields differently from the DSP one: the dispatcher entry comes before the
    // host value.
    std::memcpy(words, first, sizeof words);
    EXPECT_EQ(words[0], 0x5345504Cu);
    EXPECT_EQ(words[1], 1u);
    EXPECT_EQ(words[2], static_cast<std::uint32_t>(host.hostValue()));
    EXPECT_EQ(words[3], reinterpret_cast<std::uintptr_t>(first->object));
    EXPECT_EQ(words[4], 0u);
    EXPECT_EQ(words[5], reinterpret_cast<std::uintptr_t>(first->dispatcherEntry));
    EXPECT_EQ(words[6], reinterpret_cast<std::uintptr_t>(first->processEntry));
    EXPECT_EQ(words[7], reinterpret_cast<std::uintptr_t>(first->eventEntry));
    for (int i = 8; i < 12; ++i) EXPECT_EQ(words[i], 0u);
    std::uint32_t guiWords[10];
    std::memcpy(guiWords, guiRecord, sizeof guiWords);
    EXPECT_EQ(guiWords[0], 0x5345504Du);
    EXPECT_EQ(guiWords[1], 1u);
    EXPECT_EQ(guiWords[2], reinterpret_cast<std::uintptr_t>(guiRecord->dispatcherEntry));
    EXPECT_EQ(guiWords[3], static_cast<std::uint32_t>(host.hostValue()));
    EXPECT_EQ(guiWords[4], reinterpret_cast<std::uintptr_t>(guiRecord->object));
    for (int i = 5; i < 10; ++i) EXPECT_EQ(guiWords[i], 0u);
#endif
    // Each record is closed once, and each close must answer 1 on its side.
    EXPECT_EQ(dsp(first, 1), 1);
    EXPECT_EQ(dsp(second, 1), 1);
    EXPECT_EQ(gui(guiRecord, 1), 1);
    EXPECT_TRUE(host.calls().empty()) << "creation and close send nothing";
}

TEST_P(PluginTest, PinTableThroughDescribePinWritesOnlyItsFields) {
    DspInstanceRecord* record = makeDsp();
    for (std::int32_t index = 0; index < 3; ++index) {
        const ExpectedPin& pin = GetParam().pins[static_cast<std::size_t>(index)];
        PinDescription description;
        std::memset(&description, kPattern, sizeof description);
        const PinDescription untouched = description;
        // Each index from 0 to 2 answers 1 and writes the name, direction, datatype and flag word
        // 1024. listText is written only for a pin that has one; the value pointer and reserved
        // words keep their filler.
        ASSERT_EQ(dsp(record, 6, index, &description), 1) << index;
        EXPECT_STREQ(description.name, pin.name);
        EXPECT_EQ(description.direction, pin.direction);
        EXPECT_EQ(description.datatype, pin.datatype);
        EXPECT_EQ(description.flags, 1024u);
        if (pin.listText != nullptr) {
            EXPECT_STREQ(description.listText, pin.listText);
        } else {
            EXPECT_EQ(description.listText, untouched.listText)
                << pin.name << ": list text left alone";
        }
        EXPECT_EQ(description.valuePointer, untouched.valuePointer);
        EXPECT_EQ(description.reserved1, untouched.reserved1);
        EXPECT_EQ(description.reserved2, untouched.reserved2);
    }
    // Indexes outside 0..2, including the most negative int32, answer 0 and leave every byte as
    // filled. So an out-of-range index neither writes a row nor clears the record.
    for (std::int32_t index : {3, -1, 100, INT32_MIN}) {
        PinDescription description;
        std::memset(&description, kPattern, sizeof description);
        ASSERT_EQ(dsp(record, 6, index, &description), 0) << index;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&description);
        for (std::size_t i = 0; i < sizeof description; ++i) EXPECT_EQ(bytes[i], kPattern) << index;
    }
    dsp(record, 1);
}

TEST_P(PluginTest, OpenAsksForThePinCountThenReportsOpened) {
    // Each count gets a fresh instance and a cleared call list, so the recorded opcodes belong to
    // this open alone: 14, then 10, whatever pinCount answers.
    for (ResultWord count : {ResultWord{3}, ResultWord{0}, ResultWord{-4}, ResultWord{200}}) {
        pinCount = count;
        host.clearCalls();
        DspInstanceRecord* record = makeDsp();
        EXPECT_EQ(dsp(record, 0), 0);
        // The ASSERT ends the test at the first count whose sequence differs, before the per-call
        // checks read host.calls().
        ASSERT_EQ(host.opcodes(), (std::vector<std::int32_t>{14, 10})) << "pin count " << count;
        // Every request carries the record that sent it and zeros in all its other arguments.
        for (const HostCall& call : host.calls()) {
            EXPECT_EQ(call.record, record);
            EXPECT_EQ(call.index, 0);
            EXPECT_EQ(call.value, 0);
            EXPECT_EQ(call.pointer, nullptr);
            EXPECT_EQ(call.floatBits, 0u);
        }
        EXPECT_EQ(dsp(record, 1), 1);
    }
}

TEST_P(PluginTest, AConversionSessionThroughTheGuiRecord) {
    // In echo mode the plug-in's own pin writes reach the host while a notice is being handled.
    // depthExceeded, checked at each step, fails the step if the nested host calls went too deep.
    host.setEcho(RecordingHost::Echo::OnChange);
    GuiInstanceRecord* record = makeGui();
    struct Step {
        const char* what;
        std::int32_t pin, value;         // the user's change
        std::int32_t mode, invert, out;  // the values after it settles
    };
    // Each step is one user change followed by a pin-changed notice (opcode 7) for that pin. For
    // example, after "Invert on" with Mode 1, Out is 0; writing Out 0 while Invert is 1 carries
    // back as Mode 1.
    const Step steps[] = {
        {"Mode ON", 0, 1, 1, 0, 1},    {"Invert on", 1, 1, 1, 1, 0},
        {"Mode OFF", 0, 0, 0, 1, 1},   {"Out OFF carried back to Mode", 2, 0, 1, 1, 0},
        {"Invert off", 1, 0, 1, 0, 1}, {"Out OFF copied to Mode", 2, 0, 0, 0, 0},
    };
    for (const Step& step : steps) {
        host.setPin(step.pin, step.value);
        EXPECT_EQ(gui(record, 7, step.pin), 0);
        // All three pins are read after each notice, so both the output and any value written back
        // to an input are checked.
        EXPECT_EQ(host.pin(0), step.mode) << step.what;
        EXPECT_EQ(host.pin(1), step.invert) << step.what;
        EXPECT_EQ(host.pin(2), step.out) << step.what;
        EXPECT_FALSE(host.depthExceeded()) << step.what;
    }
    EXPECT_EQ(gui(record, 1), 1);
}

TEST_P(PluginTest, ManyInstancesCreatedAndClosed) {
    std::vector<DspInstanceRecord*> dspRecords;
    std::vector<GuiInstanceRecord*> guiRecords;
    // All 500 pairs stay alive together before any is closed, so every record and object must
    // remain distinct and usable while many coexist.
    for (int i = 0; i < 500; ++i) {
        dspRecords.push_back(makeDsp());
        guiRecords.push_back(makeGui());
        ASSERT_NE(dspRecords.back(), nullptr);
        ASSERT_NE(guiRecords.back(), nullptr);
        EXPECT_EQ(dsp(dspRecords.back(), 0), 0);
    }
    for (DspInstanceRecord* record : dspRecords) EXPECT_EQ(dsp(record, 1), 1);
    for (GuiInstanceRecord* record : guiRecords) EXPECT_EQ(gui(record, 1), 1);
    // Only a DSP open sends requests, two each (pin count, then 10). So 500 opens give 1000
    // recorded calls, and GUI creation and every close add none.
    EXPECT_EQ(host.calls().size(), 1000u) << "two requests per open, nothing else";
}

// Test names come from testName, for example "Tarvolane_so" or "Morvessa_dll", which keeps each
// parameter's name unique.
INSTANTIATE_TEST_SUITE_P(Plugins, PluginTest, ::testing::ValuesIn(pluginFiles()),
                         [](const auto& param) { return param.param.testName(); });

}  // namespace
