/*
 * Keeps the trail of the running step in a static buffer, with its fill level in a sig_atomic_t,
 * so the crash handler can read both without allocating or locking. begin and clear reset the
 * level, and add appends to it.
 */
#include "session/CrashTrail.h"

#include <array>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace crashTrail {
namespace {

// Room for the trace of a step that settles within the echo limits.
std::array<char, 64 * 1024> text;
volatile std::sig_atomic_t used = 0;

void append(std::string_view piece) {
    const std::size_t start = static_cast<std::size_t>(used);
    // A piece that does not fit is cut at the buffer's end, and any later pieces add nothing.
    const std::size_t length = std::min(piece.size(), text.size() - start);
    std::memcpy(text.data() + start, piece.data(), length);
    used = static_cast<std::sig_atomic_t>(start + length);
}

}  // namespace

void begin(std::string_view stepLabel) {
    used = 0;
    append(stepLabel);
    append("  (the plug-in crashed during this step)\n");
}

void add(std::string_view line) {
    append("    ");
    append(line);
    append("\n");
}

void clear() {
    used = 0;
}

void writeOnCrash() {
    std::size_t written = 0;
    const auto length = static_cast<std::size_t>(used);
    while (written < length) {
        const ssize_t count = write(STDOUT_FILENO, text.data() + written, length - written);
        // On an error or a zero-byte write it stops instead of retrying.
        if (count <= 0) return;
        written += static_cast<std::size_t>(count);
    }
}

}  // namespace crashTrail
