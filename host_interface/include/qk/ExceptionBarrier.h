/// \file
/// The exception barrier: no exception leaves an entry the host calls.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#if __cpp_exceptions
#include <exception>
#endif

namespace qk {

/// The barrier at every entry of the layer that the host calls: the records'
/// dispatcher entries, the DSP event entry, the routines the host runs through
/// a record (the process routine), and the two exports.
///
/// The host's frames know nothing of C++ exceptions: one that left a plug-in
/// would end the host's process, the musician's whole session with it. So the
/// layer stops every exception at the entry it reached: the host gets that
/// entry's answer for "nothing done" (0, or null from makeModule) and the
/// instance stays as usable as a call that did nothing leaves it. Module code
/// needs no catch of its own for the host's sake.
///
/// The author still learns of it: in a build with exceptions the barrier tells
/// whatever watches the plug-in, as a library tells a debugger, what escaped
/// (reportStoppedException). A plug-in built without exceptions
/// (RUNTIME NO_EXCEPTIONS) has nothing to stop: there the barrier only runs the
/// operation, and nothing of it reaches the DLL.
/// Thread: the entry's caller; reporting touches no state of the library.

/// How the report of a stopped exception begins where it shares a channel
/// with other messages (the Windows debug output): a host that watches the
/// channel finds the layer's reports by it. The text that follows is the
/// exception's what(), or kUnknownExceptionText.
inline constexpr std::string_view kStoppedExceptionMark = "QK layer stopped an exception: ";
/// What the report says of an exception not derived from std::exception.
inline constexpr std::string_view kUnknownExceptionText =
    "an exception not derived from std::exception";

/// Tells the watching host that the barrier stopped an exception with this
/// text: on Windows as a debug message (OutputDebugStringA, kStoppedExceptionMark
/// first), on Linux through qkLayerStoppedException when the host process
/// defines it. Never throws; a host that watches nothing hears nothing.
void reportStoppedException(const char* what) noexcept;

/// Runs `operation` and answers its result. An exception it throws ends here:
/// it is reported, and `nothingDone` is answered instead.
template <typename Result, typename Operation>
Result answerStoppingExceptions(Result nothingDone, Operation&& operation) noexcept {
#if __cpp_exceptions
    try {
        return std::forward<Operation>(operation)();
    } catch (const std::exception& error) {
        reportStoppedException(error.what());
    } catch (...) {
        reportStoppedException(kUnknownExceptionText.data());
    }
    return nothingDone;
#else
    (void)nothingDone;
    return std::forward<Operation>(operation)();
#endif
}

/// The same for an operation that answers nothing.
template <typename Operation>
void runStoppingExceptions(Operation&& operation) noexcept {
    answerStoppingExceptions(0, [&] {
        std::forward<Operation>(operation)();
        return 0;
    });
}

}  // namespace qk

#ifndef _WIN32
/// Where a Linux host process hears of a stopped exception: a function it may
/// define and export (modhost does), under this C name, outside any
/// namespace. The layer refers to it weakly (ExceptionBarrier.cpp), so a
/// plug-in loads in a host without it, and then the reference is null.
extern "C" void qkLayerStoppedException(const char* what);
#endif
