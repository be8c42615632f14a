// The commands of modhost.exe, the Windows build: describe and run, which
// load the plug-in with the system's own loader.
#include <array>

#include "command_line/Commands.h"

namespace {

const std::array<const Command*, 2> kCommands = {&kDescribeCommand, &kRunCommand};

}  // namespace

std::span<const Command* const> allCommands() {
    return kCommands;
}
