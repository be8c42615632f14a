// The entry code every plug-in carries, over a module written by hand
// (pluginModule() defined here): what makeModule answers for each creation
// code when a creator makes an instance, throws, or is missing.
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <qk/PluginModule.h>
#include <qk/binary/DspInstanceRecord.h>
#include <qk/binary/GuiInstanceRecord.h>
#include <qk/binary/PluginExports.h>

using namespace qk;

// The two exports, as the entry code defines them.
extern "C" std::int32_t QK_CDECL getModuleProperties(std::int32_t index,
                                                     ModuleDescription* description);
extern "C" void* QK_CDECL makeModule(std::int32_t index, std::int32_t instanceType,
                                     HostCallback callback, HostValue hostValue);

namespace {

// Stand-in records: the entry code hands on whatever a creator answers.
DspInstanceRecord dspRecord{};
GuiInstanceRecord guiRecord{};

DspInstanceRecord* createDsp(HostCallback, HostValue) {
    return &dspRecord;
}
GuiInstanceRecord* createGui(HostCallback, HostValue) {
    return &guiRecord;
}
DspInstanceRecord* dspOutOfMemory(HostCallback, HostValue) {
    throw std::bad_alloc();
}
GuiInstanceRecord* guiFailing(HostCallback, HostValue) {
    throw std::runtime_error("construction failed");
}

// The module pluginModule() answers; each test sets it.
PluginModule currentModule{};

}  // namespace

PluginModule qk::pluginModule() {
    return currentModule;
}

namespace {

struct CreationCase {
    const char* what;
    PluginModule module;
    std::int32_t index;
    std::int32_t instanceType;
    const void* expected;
};

TEST(PluginEntry, MakeModuleAnswersTheCreatedRecordOrNull) {
    const PluginModule both{"A", "B", "C", &createDsp, &createGui};
    const PluginModule noGui{"A", "B", "C", &createDsp, nullptr};
    const PluginModule noDsp{"A", "B", "C", nullptr, &createGui};
    const PluginModule failing{"A", "B", "C", &dspOutOfMemory, &guiFailing};
    const CreationCase cases[] = {
        {"DSP side", both, 0, 1, &dspRecord},
        {"GUI side", both, 0, 2, &guiRecord},
        {"unknown creation code 0", both, 0, 0, nullptr},
        {"unknown creation code 3", both, 0, 3, nullptr},
        {"module index 1", both, 1, 1, nullptr},
        {"no GUI creator: GUI", noGui, 0, 2, nullptr},
        {"no GUI creator: DSP still made", noGui, 0, 1, &dspRecord},
        {"no DSP creator: DSP", noDsp, 0, 1, nullptr},
        {"DSP creator out of memory", failing, 0, 1, nullptr},
        {"GUI creator throws another exception", failing, 0, 2, nullptr},
    };
    for (const CreationCase& c : cases) {
        currentModule = c.module;
        EXPECT_EQ(makeModule(c.index, c.instanceType, nullptr, 0), c.expected) << c.what;
    }
}

TEST(PluginEntry, DescriptionComesFromTheModule) {
    currentModule = PluginModule{"Name", "Name 1.0", "About", &createDsp, &createGui};
    ModuleDescription description{};
    description.hostWord = 0xDEADBEEF;
    EXPECT_EQ(getModuleProperties(0, &description), 1);
    EXPECT_EQ(std::string(description.displayName), "Name");
    EXPECT_EQ(std::string(description.identifier), "Name 1.0");
    EXPECT_EQ(std::string(description.aboutText), "About");
    EXPECT_EQ(description.moduleFlags, 256u);
    EXPECT_EQ(description.interfaceVersion, 2230u);
    EXPECT_EQ(description.hostWord, 0xDEADBEEFu);
}

}  // namespace
