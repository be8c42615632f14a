// The commands of modhost on Linux: describe, run and validate.
#include <array>

#include "command_line/Commands.h"

namespace {

const std::array<const Command*, 3> kCommands = {&kDescribeCommand, &kRunCommand,
                                                 &kValidateCommand};

}  // namespace

std::span<const Command* const> allCommands() {
    return kCommands;
}
