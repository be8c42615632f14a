#include <cstddef>

#include <qk/ExceptionBarrier.h>

#ifdef _WIN32
#include <windows.h>
#else
// Resolved when the library is loaded, against the host process; null there
// when the host does not define it.
#pragma weak qkLayerStoppedException
#endif

namespace qk {

namespace {

#ifdef _WIN32
// The mark and the text in one message, cut to the buffer: a debug message is
// read as one line, and nothing may be allocated here.
void sendDebugMessage(const char* what) noexcept {
    constexpr std::size_t kCapacity = 512;
    char message[kCapacity];
    std::size_t length = 0;
    for (const char c : kStoppedExceptionMark) message[length++] = c;
    for (const char* c = what; *c != '\0' && length + 1 < kCapacity; ++c) message[length++] = *c;
    message[length] = '\0';
    OutputDebugStringA(message);
}
#endif

}  // namespace

void reportStoppedException(const char* what) noexcept {
    if (what == nullptr) what = kUnknownExceptionText.data();
#ifdef _WIN32
    sendDebugMessage(what);
#else
    if (qkLayerStoppedException != nullptr) qkLayerStoppedException(what);
#endif
}

}  // namespace qk
