#pragma once

#include <cstdint>

// What the test plug-in StartupOrder (StartupOrder.h) records of its static
// objects' lives, in the order it happens: N when object N is constructed,
// -N when it is destroyed. The plug-in keeps a journal of its own and copies
// it, at once and after every later entry, into one the host gives it (GUI
// opcode 8 with the journal's address), which outlives the DLL: what the
// destructors record at unload is read there. Plain 32-bit words, so the
// DLL and a 32-bit host agree on the layout.
struct StartupJournal {
    static constexpr std::int32_t kCapacity = 32;
    std::int32_t count;               // entries recorded, also any past the capacity
    std::int32_t entries[kCapacity];  // the first kCapacity of them
};
