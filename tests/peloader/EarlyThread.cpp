// A thread that was running before the process loaded its first DLL (a
// host's audio thread, say) gets its thread environment as any other and
// runs DLL code. A program of its own, so that no DLL was loaded before the
// thread started: exit code 0 when the thread saw its own block through %fs.
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "PeModule.h"
#include "ThreadEnvironment.h"

namespace {

using ThreadWordFunction = std::uint32_t(__attribute__((cdecl)) *)(int which);
constexpr int kSelf = 0;

}  // namespace

int main() {
    std::mutex lock;
    std::condition_variable loadedChanged;
    std::unique_ptr<pe::PeModule> module;
    bool sawOwnBlock = false;
    std::thread early([&] {
        std::unique_lock waiting(lock);
        loadedChanged.wait(waiting, [&] { return module != nullptr; });
        pe::ThreadEnvironment::enter();
        const auto threadWord =
            reinterpret_cast<ThreadWordFunction>(module->findExport("fixtureThreadWord"));
        sawOwnBlock =
            threadWord(kSelf) == reinterpret_cast<std::uintptr_t>(pe::ThreadEnvironment::current());
    });
    {
        const std::lock_guard loading(lock);
        module = pe::PeModule::load(PE_FIXTURE_DLL);
    }
    loadedChanged.notify_all();
    early.join();
    std::puts(sawOwnBlock ? "the early thread saw its own block"
                          : "the early thread saw another block");
    return sawOwnBlock ? 0 : 1;
}
