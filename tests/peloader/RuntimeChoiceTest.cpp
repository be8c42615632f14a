// The list-counting test plug-in (tests/plugins/ListCounter.cpp) as DLLs
// under the loader, once per runtime choice: both link and count lists the
// same way; with exceptions the plug-in catches the layer's errors, without
// them the same failures end the process.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <qk/binary/GuiInstanceRecord.h>
#include <qk/binary/GuiOpcode.h>
#include <qk/binary/HostCallback.h>
#include <qk/binary/PluginExports.h>

#include "PeError.h"
#include "PeModule.h"

using namespace qk;

namespace {

constexpr const char* kTestPluginDir = QK_WIN32_TEST_PLUGIN_DIR;
constexpr std::int32_t kListPin = 0;
constexpr std::int32_t kCountPin = 1;
constexpr std::int32_t kNotWritten = -100;

// What the host holds: the list pin's wide text and the length it reports
// for it (terminator included), and the last value written to the count pin.
struct ListHost {
    std::u16string text;
    std::int32_t reportedLength = 0;
    std::int32_t count = kNotWritten;
};
ListHost listHost;

[[gnu::force_align_arg_pointer]] ResultWord QK_CDECL
listHostCallback(void* /*record*/, std::int32_t opcode, std::int32_t index, std::int32_t value,
                 void* pointer, float /*floatValue*/) {
    if (opcode == toWord(GuiHostOpcode::ReadWideText) && index == kListPin) {
        if (pointer == nullptr) return listHost.reportedLength;
        const auto units =
            std::min<std::size_t>(static_cast<std::size_t>(value), listHost.text.size() + 1);
        std::memcpy(pointer, listHost.text.c_str(), units * sizeof(char16_t));
        return 0;
    }
    if (opcode == toWord(GuiHostOpcode::WriteValue) && index == kCountPin) listHost.count = value;
    return 0;
}

struct RuntimeChoice {
    const char* plugin;
    bool catchesErrors;
};

void PrintTo(const RuntimeChoice& choice, std::ostream* out) {
    *out << choice.plugin;
}

class RuntimeChoiceTest : public ::testing::TestWithParam<RuntimeChoice> {
protected:
    void SetUp() override {
        const std::string path = std::string(kTestPluginDir) + "/" + GetParam().plugin + ".dll";
        if (!std::filesystem::exists(path)) {
            FAIL() << path << " is missing: build the win32 preset first";
        }
        try {
            module_ = pe::PeModule::load(path);
        } catch (const pe::PeError& error) {
            FAIL() << path << ": " << error.what();
        }
    }

    // The count the plug-in writes for a list text after a notice of the
    // list pin; reportedLength overrides the length the host reports.
    std::int32_t countOf(const std::u16string& text, std::int32_t reportedLength) const {
        listHost = ListHost{text, reportedLength, kNotWritten};
        const auto make =
            reinterpret_cast<MakeModuleFunction>(module_->findExport(kMakeModuleName));
        auto* gui = static_cast<GuiInstanceRecord*>(make(0, 2, &listHostCallback, 0));
        if (gui == nullptr) return kNotWritten;
        gui->dispatcherEntry(gui, static_cast<std::int32_t>(GuiOpcode::PinChanged), kListPin, 0,
                             nullptr, 0.0f);
        gui->dispatcherEntry(gui, static_cast<std::int32_t>(GuiOpcode::Close), 0, 0, nullptr, 0.0f);
        return listHost.count;
    }
    std::int32_t countOf(const std::u16string& text) const {
        return countOf(text, static_cast<std::int32_t>(text.size() + 1));
    }

    std::unique_ptr<pe::PeModule> module_;
};

TEST_P(RuntimeChoiceTest, CountsListItems) {
    struct Case {
        std::u16string text;
        std::int32_t items;
    };
    for (const Case& c : {Case{u"OFF,ON", 2}, Case{u"range 0,10", 11}, Case{u"a=5, b, c=1", 3},
                          Case{u"", 0}, Case{u"range 3,1", 0}}) {
        EXPECT_EQ(countOf(c.text), c.items) << std::string(c.text.begin(), c.text.end());
    }
}

// "range" alone has no room for its bounds (std::out_of_range); a negative
// length is a text no memory can hold (std::bad_alloc).
TEST_P(RuntimeChoiceTest, ErrorsOfTheLayerAreCaughtOrEndTheProcess) {
    struct Case {
        const char* what;
        std::u16string text;
        std::int32_t reportedLength;
        std::int32_t caughtAs;
    };
    for (const Case& c : {Case{"range without bounds", u"range", 6, -1},
                          Case{"negative length", u"OFF,ON", -1, -2}}) {
        if (GetParam().catchesErrors) {
            EXPECT_EQ(countOf(c.text, c.reportedLength), c.caughtAs) << c.what;
        } else {
            EXPECT_DEATH(countOf(c.text, c.reportedLength), "DLL code called abort") << c.what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Runtimes, RuntimeChoiceTest,
                         ::testing::Values(RuntimeChoice{"ListCounter_full", true},
                                           RuntimeChoice{"ListCounter_noexceptions", false}),
                         [](const auto& param) { return std::string(param.param.plugin); });

}  // namespace
