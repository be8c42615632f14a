// The commands of modhost.exe, the Windows build: describe, run and
// validate, which load the plug-in with the system's own loader, and the
// child-job command that validate starts its checks' processes with.
#include <array>
#include <span>

#include "command_line/Commands.h"

namespace {

const std::array<const Command*, 3> kCommands = {&kDescribeCommand, &kRunCommand,
                                                 &kValidateCommand};
const std::array<const Command*, 1> kInternalCommands = {&kChildJobCommand};

}  // namespace

std::span<const Command* const> allCommands() {
    return kCommands;
}

std::span<const Command* const> internalCommands() {
    return kInternalCommands;
}
