// Shims whose behaviour differs from the host's C library and is easy to
// get wrong: msvcrt's printf conversions, code page conversion, TLS slots,
// semaphores. They are called through the shim table, with the calling
// convention DLL code uses.
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "DebugOutput.h"
#include "MsvcrtFormat.h"
#include "Shim.h"

namespace {

std::string narrow(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = pe::msvcrt::formatNarrow(format, args);
    va_end(args);
    return text;
}

std::string wide(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = pe::msvcrt::formatWide(format, args);
    va_end(args);
    return text;
}

TEST(MsvcrtFormat, FollowsMsvcrtConversions) {
    const char16_t wideText[] = u"w\u00e9";
    EXPECT_EQ(narrow("%d|%5d|%-5d|%05d|%x|%X", -3, 42, 42, 42, 255, 255),
              "-3|   42|42   |00042|ff|FF");
    EXPECT_EQ(narrow("%I64d %lld %I32d %hd", std::int64_t{-5000000000}, 7LL, 9, 70000),
              "-5000000000 7 9 4464");
    EXPECT_EQ(narrow("%s|%S|%ls|%.2s|%6s|%-4s|", "abc", wideText, wideText, "abc", "ab", "ab"),
              "abc|w\u00e9|w\u00e9|ab|    ab|ab  |");
    EXPECT_EQ(narrow("%c%C%lc", 'a', u'\u00e9', u'b'), "a\u00e9b");
    EXPECT_EQ(narrow("%p", reinterpret_cast<void*>(0xABCD)), "0000ABCD");
    EXPECT_EQ(narrow("%.2f %e %Lf", 1.25, 1.5, 2.0), "1.25 1.500000e+00 2.000000");
    EXPECT_EQ(narrow("%*d|%-*d|%.*s", 4, 1, 3, 2, 1, "xyz"), "   1|2  |x");
    EXPECT_EQ(narrow("%s %S", static_cast<char*>(nullptr), static_cast<char16_t*>(nullptr)),
              "(null) (null)");
    EXPECT_EQ(narrow("100%% %q %"), "100% %q %");
}

TEST(MsvcrtFormat, IgnoresPercentN) {
    int written = 12345;
    EXPECT_EQ(narrow("ab%ncd", &written), "abcd");
    EXPECT_EQ(written, 12345);
}

TEST(MsvcrtFormat, WideFormatsTakeWideTextForS) {
    EXPECT_EQ(wide(u"%s=%d %hs %S %c", u"x\u00e9", 5, "narrow", "also", u'\u00fc'),
              "x\u00e9=5 narrow also \u00fc");
    EXPECT_EQ(wide(u"\U0001F600%d", 1),
              "\U0001F600"
              "1");
}

template <typename Function>
Function shim(const char* library, const char* name) {
    const pe::Shim* found = pe::findShim(library, name);
    EXPECT_NE(found, nullptr) << name;
    return found == nullptr ? nullptr : reinterpret_cast<Function>(found->address);
}

using Stdcall0 = std::uint32_t(__attribute__((stdcall)) *)();
using Stdcall1 = std::uint32_t(__attribute__((stdcall)) *)(std::uint32_t);

struct CodePageCase {
    std::string utf8;
    std::u16string utf16;
};

TEST(Kernel32Text, ConvertsBetweenUtf8AndUtf16) {
    using ToWide = std::int32_t(__attribute__((stdcall))*)(
        std::uint32_t, std::uint32_t, const char*, std::int32_t, char16_t*, std::int32_t);
    using ToNarrow = std::int32_t(__attribute__((stdcall))*)(
        std::uint32_t, std::uint32_t, const char16_t*, std::int32_t, char*, std::int32_t,
        const char*, std::int32_t*);
    const auto toWide = shim<ToWide>("KERNEL32.dll", "MultiByteToWideChar");
    const auto toNarrow = shim<ToNarrow>("KERNEL32.dll", "WideCharToMultiByte");
    constexpr std::uint32_t kUtf8 = 65001;
    const CodePageCase cases[] = {
        {"", u""},
        {"plain", u"plain"},
        {"\u00e9\u20ac", u"\u00e9\u20ac"},
        {"\U0001F600", u"\U0001F600"},
    };
    for (const CodePageCase& c : cases) {
        char16_t units[16] = {};
        const auto size = static_cast<std::int32_t>(c.utf8.size());
        if (size > 0) {
            EXPECT_EQ(toWide(kUtf8, 0, c.utf8.data(), size, nullptr, 0),
                      static_cast<std::int32_t>(c.utf16.size()));
            ASSERT_EQ(toWide(kUtf8, 0, c.utf8.data(), size, units, 16),
                      static_cast<std::int32_t>(c.utf16.size()));
            EXPECT_EQ(std::u16string(units, c.utf16.size()), c.utf16);
        }
        char bytes[16] = {};
        // -1: the text with its terminating zero.
        ASSERT_EQ(toNarrow(0, 0, c.utf16.c_str(), -1, bytes, 16, nullptr, nullptr),
                  static_cast<std::int32_t>(c.utf8.size() + 1));
        EXPECT_EQ(std::string(bytes), c.utf8);
    }
    char16_t small[2];
    EXPECT_EQ(toWide(kUtf8, 0, "abc", 3, small, 2), 0);       // too small
    EXPECT_EQ(toWide(kUtf8, 0x08, "a\xff", 2, small, 2), 0);  // strict: invalid
    EXPECT_EQ(toWide(kUtf8, 0, "\xff", 1, small, 2), 1);      // lenient: U+FFFD
    EXPECT_EQ(small[0], u'\uFFFD');
    EXPECT_EQ(toWide(1252, 0, "a", 1, small, 2), 0);  // code page refused
    EXPECT_EQ(shim<Stdcall0>("KERNEL32.dll", "GetLastError")(), 87u);
    const char16_t loneSurrogate[] = {0xD800, 0};
    char out[8];
    EXPECT_EQ(toNarrow(kUtf8, 0x80, loneSurrogate, -1, out, 8, nullptr, nullptr), 0);
    EXPECT_EQ(toNarrow(kUtf8, 0, loneSurrogate, -1, out, 8, nullptr, nullptr),
              4);  // U+FFFD and zero
}

TEST(Kernel32Tls, FreeingASlotClearsItsValue) {
    const auto alloc = shim<Stdcall0>("KERNEL32.dll", "TlsAlloc");
    const auto free = shim<Stdcall1>("KERNEL32.dll", "TlsFree");
    using Get = void*(__attribute__((stdcall))*)(std::uint32_t);
    using Set = std::int32_t(__attribute__((stdcall))*)(std::uint32_t, void*);
    const auto get = shim<Get>("KERNEL32.dll", "TlsGetValue");
    const auto set = shim<Set>("KERNEL32.dll", "TlsSetValue");

    const auto lastError = shim<Stdcall0>("KERNEL32.dll", "GetLastError");
    using SetError = void(__attribute__((stdcall))*)(std::uint32_t);
    const auto setLastError = shim<SetError>("KERNEL32.dll", "SetLastError");

    const std::uint32_t slot = alloc();
    ASSERT_LT(slot, 1088u);
    int value = 0;
    // A slot that holds null answers null with the last error 0, which is
    // how a caller tells a stored null from a failure.
    setLastError(87);
    EXPECT_EQ(get(slot), nullptr);
    EXPECT_EQ(lastError(), 0u);
    ASSERT_EQ(set(slot, &value), 1);
    EXPECT_EQ(get(slot), &value);
    ASSERT_EQ(free(slot), 1u);
    EXPECT_EQ(free(slot), 0u);
    EXPECT_EQ(alloc(), slot);  // the lowest free slot again, and empty
    setLastError(87);
    EXPECT_EQ(get(slot), nullptr);
    EXPECT_EQ(lastError(), 0u);
    EXPECT_EQ(get(1088), nullptr);
    EXPECT_EQ(lastError(), 87u);  // a slot that does not exist is a failure
    EXPECT_EQ(set(1088, &value), 0);
}

// A thread that stays alive across the steps of a test and runs the calls it
// is given there, one at a time, while the giving thread waits: what a
// thread-local value holds on it can be read before and after a step of
// another thread.
class StandingThread {
public:
    StandingThread() : thread_([this] { serve(); }) {}
    ~StandingThread() {
        {
            const std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    StandingThread(const StandingThread&) = delete;
    StandingThread& operator=(const StandingThread&) = delete;

    // Runs `call` on the standing thread and waits for it to return.
    void run(std::function<void()> call) {
        std::unique_lock lock(mutex_);
        call_ = std::move(call);
        changed_.notify_all();
        changed_.wait(lock, [&] { return !call_; });
    }

private:
    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return ending_ || call_ != nullptr; });
            if (call_ == nullptr) return;
            call_();
            call_ = nullptr;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> call_;
    bool ending_ = false;
    std::thread thread_;  // last: it starts serving once the rest is made
};

// TlsFree clears the slot on every thread, as on Windows: a thread that
// stored a value before the free reads null after it, and so does every
// thread once TlsAlloc hands the slot out again (the lowest free slot: the
// same one), while a slot that stays allocated keeps each thread's value.
TEST(Kernel32Tls, FreeingASlotClearsItsValueOnEveryThread) {
    const auto alloc = shim<Stdcall0>("KERNEL32.dll", "TlsAlloc");
    const auto free = shim<Stdcall1>("KERNEL32.dll", "TlsFree");
    using Get = void*(__attribute__((stdcall))*)(std::uint32_t);
    using Set = std::int32_t(__attribute__((stdcall))*)(std::uint32_t, void*);
    const auto get = shim<Get>("KERNEL32.dll", "TlsGetValue");
    const auto set = shim<Set>("KERNEL32.dll", "TlsSetValue");

    const std::uint32_t slot = alloc();
    const std::uint32_t kept = alloc();
    ASSERT_LT(slot, kept);
    int values[4] = {};  // the slot's and the kept slot's, on this thread and the other
    StandingThread other;
    ASSERT_EQ(set(slot, &values[0]), 1);
    ASSERT_EQ(set(kept, &values[1]), 1);
    other.run([&] {
        ASSERT_EQ(set(slot, &values[2]), 1);
        ASSERT_EQ(set(kept, &values[3]), 1);
    });

    // What each thread reads of both slots after each step: the stored
    // values first, then null in the freed slot everywhere, also on a
    // thread that started after the free.
    struct Step {
        const char* what;
        std::function<void()> take;
        bool slotHoldsValues;
    };
    const Step steps[] = {
        {"before the free", [] {}, true},
        {"after TlsFree", [&] { ASSERT_EQ(free(slot), 1u); }, false},
        {"after TlsAlloc gave the slot again", [&] { ASSERT_EQ(alloc(), slot); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.take();
        void* seen[4] = {get(slot), get(kept), nullptr, nullptr};
        other.run([&] {
            seen[2] = get(slot);
            seen[3] = get(kept);
        });
        EXPECT_EQ(seen[0], step.slotHoldsValues ? &values[0] : nullptr) << "this thread";
        EXPECT_EQ(seen[2], step.slotHoldsValues ? &values[2] : nullptr) << "the other thread";
        EXPECT_EQ(seen[1], &values[1]) << "this thread, the kept slot";
        EXPECT_EQ(seen[3], &values[3]) << "the other thread, the kept slot";
        void* newThreadSeen = &values[0];
        std::thread([&] { newThreadSeen = get(slot); }).join();
        EXPECT_EQ(newThreadSeen, nullptr) << "a new thread";
    }
    free(slot);
    free(kept);
}

TEST(Kernel32Sync, SemaphoresCountWaitAndClose) {
    using Create =
        void*(__attribute__((stdcall))*)(void*, std::int32_t, std::int32_t, const char16_t*);
    using Release = std::int32_t(__attribute__((stdcall))*)(void*, std::int32_t, std::int32_t*);
    using Wait = std::uint32_t(__attribute__((stdcall))*)(void*, std::uint32_t);
    using Close = std::int32_t(__attribute__((stdcall))*)(void*);
    const auto create = shim<Create>("KERNEL32.dll", "CreateSemaphoreW");
    const auto release = shim<Release>("KERNEL32.dll", "ReleaseSemaphore");
    const auto wait = shim<Wait>("KERNEL32.dll", "WaitForSingleObject");
    const auto close = shim<Close>("KERNEL32.dll", "CloseHandle");
    constexpr std::uint32_t kSignalled = 0, kTimeout = 0x102, kFailed = 0xFFFFFFFF;

    void* semaphore = create(nullptr, 1, 2, nullptr);
    ASSERT_NE(semaphore, nullptr);
    EXPECT_EQ(wait(semaphore, 0), kSignalled);
    EXPECT_EQ(wait(semaphore, 10), kTimeout);
    std::int32_t previous = -1;
    EXPECT_EQ(release(semaphore, 2, &previous), 1);
    EXPECT_EQ(previous, 0);
    EXPECT_EQ(release(semaphore, 1, nullptr), 0);  // past the maximum
    EXPECT_EQ(wait(semaphore, 0), kSignalled);
    EXPECT_EQ(close(semaphore), 1);
    EXPECT_EQ(close(semaphore), 0);
    EXPECT_EQ(wait(semaphore, 0), kFailed);
    EXPECT_EQ(create(nullptr, 3, 2, nullptr), nullptr);
    EXPECT_EQ(create(nullptr, 0, 1, u"named"), nullptr);
}

}  // namespace

namespace {

std::string debugOutput;

void keepDebugOutput(const char* message) {
    debugOutput += message;
}

// A DLL's debug message reaches the handler the host set, and nothing
// happens without one, as on Windows with no debugger attached.
TEST(Kernel32Debug, OutputDebugStringGoesToTheHostsHandler) {
    using OutputDebugString = void(__attribute__((stdcall))*)(const char*);
    const pe::Shim* shim = pe::findShim("kernel32.dll", "OutputDebugStringA");
    ASSERT_NE(shim, nullptr);
    const auto output = reinterpret_cast<OutputDebugString>(shim->address);
    debugOutput.clear();
    pe::setDebugOutputHandler(nullptr);
    output("unheard");
    pe::setDebugOutputHandler(&keepDebugOutput);
    output("heard");
    output(nullptr);
    pe::setDebugOutputHandler(nullptr);
    EXPECT_EQ(debugOutput, "heard");
}

}  // namespace

namespace {

// msvcrt's iswspace takes the white space its wcstol skips, and only that.
TEST(MsvcrtWide, IswspaceAgreesWithWcstol) {
    using IsWideSpace = int (*)(std::uint32_t);
    const pe::Shim* shim = pe::findShim("msvcrt.dll", "iswspace");
    ASSERT_NE(shim, nullptr);
    const auto isWideSpace = reinterpret_cast<IsWideSpace>(shim->address);
    for (const char16_t unit : {u' ', u'\t', u'\n', u'\v', u'\f', u'\r'}) {
        EXPECT_NE(isWideSpace(unit), 0) << static_cast<int>(unit);
    }
    for (const char16_t unit : {u'a', u'0', u'\0', u'-', u'\u00A0'}) {
        EXPECT_EQ(isWideSpace(unit), 0) << static_cast<int>(unit);
    }
}

}  // namespace
