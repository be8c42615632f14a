// The commands of modhost on Linux: describe, run and validate. Its checks'
// child processes are forked, so it needs no internal command.
#include <array>
#include <span>

#include "command_line/Commands.h"

namespace {

const std::array<const Command*, 3> kCommands = {&kDescribeCommand, &kRunCommand,
                                                 &kValidateCommand};

}  // namespace

std::span<const Command* const> allCommands() {
    return kCommands;
}

std::span<const Command* const> internalCommands() {
    return {};
}
