// modhost: a host of our own for plug-ins of this format. It describes a
// plug-in, runs its module with pin values held as a host holds them, and
// validates it against the interface.
#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "ModhostVersion.h"
#include "command_line/Commands.h"
#include "session/CrashTrail.h"
#include "text/BadInput.h"

namespace {

// Laid out as help2man reads it: the manual page is made from this text.
constexpr const char* kUsage =
    "Usage: modhost describe PLUGIN [--json]\n"
    "  or:  modhost run PLUGIN [--set PIN=VALUE]... [--expect PIN=VALUE]... [--script FILE]...\n"
    "  or:  modhost validate PLUGIN|FOLDER... [options]\n"
    "  or:  modhost validate --list [--json]\n"
    "  or:  modhost COMMAND --help\n"
    "  or:  modhost --version\n"
    "Loads a plug-in as the host does, through its two exports and its instance\n"
    "records: describes it, runs its module step by step, or validates it. Each\n"
    "command's options: modhost COMMAND --help; each option can also come from\n"
    "a settings file, --config FILE (TOML or INI).\n"
    "\n"
    "Commands:\n"
    "  describe  prints the module's description and its pin table\n"
    "  run       creates a DSP and a GUI instance and sets pins step by step,\n"
    "            printing the pins after each step\n"
    "  validate  runs the checks every plug-in must pass, each in its own\n"
    "            process. A check PASSED, FAILED, CRASHED, was SKIPPED, or gave\n"
    "            a WARNING: legal, but it looks like a mistake; --strict makes\n"
    "            warnings fail the run\n"
    "\n"
    "Arguments:\n"
    "  PLUGIN    a shared object of this build; the 32-bit x86 build also runs\n"
    "            Windows DLLs (PE32, i386) through its own loader\n"
    "\n"
    "Exit status:\n"
    "  0  done\n"
    "  1  a check failed or the module misbehaved\n"
    "  2  bad input\n"
    "\n"
    "The guide: share/doc/qk-plugin-kit/api/index.html under the kit's prefix\n"
    "(/usr for the Debian package); the checks: validator_checks.html there.\n";

struct Command {
    const char* name;
    int (*run)(std::span<const std::string> words);
    std::string (*help)();
    bool reportsCrashes;  // the plug-in runs in this process: a crash is reported here
};

// validate runs the plug-in in child processes of its own and reports their crashes.
const std::array<Command, 3> kCommands = {{
    {"describe", describeCommand, describeHelp, true},
    {"run", runCommand, runHelp, true},
    {"validate", validateCommand, validateHelp, false},
}};

const Command& findCommand(const std::string& name) {
    for (const Command& command : kCommands) {
        if (name == command.name) return command;
    }
    throw BadInput("no command '" + name + "'; the commands are describe, run and validate");
}

bool asksForHelp(const std::string& word) {
    return word == "--help" || word == "-h";
}

// A crash of the plug-in during describe or run: the traced lines of the step
// it interrupted, then one line saying so, rather than dying silently. Only async-signal-safe calls
// here.
void reportCrash(int number) {
    crashTrail::writeOnCrash();
    constexpr char kMessage[] = "modhost: the plug-in crashed (";
    [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    const char* name = number == SIGSEGV  ? "SIGSEGV"
                       : number == SIGBUS ? "SIGBUS"
                       : number == SIGILL ? "SIGILL"
                                          : "SIGFPE";
    ignored = write(STDERR_FILENO, name, std::strlen(name));
    ignored = write(STDERR_FILENO, ")\n", 2);
    _exit(1);
}

void reportCrashes() {
    for (const int number : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) std::signal(number, reportCrash);
}

int dispatch(const std::string& name, std::span<const std::string> words) {
    const Command& command = findCommand(name);
    if (std::any_of(words.begin(), words.end(), asksForHelp)) {
        std::cout << command.help();
        return 0;
    }
    if (command.reportsCrashes) reportCrashes();
    return command.run(words);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        if (words[0] == "help" && words.size() > 1) {
            std::cout << findCommand(words[1]).help();
            return 0;
        }
        if (words[0] == "--version") {
            std::cout << "modhost " << kModhostVersion << '\n';
            return 0;
        }
        if (asksForHelp(words[0]) || words[0] == "help") {
            std::cout << kUsage;
            return 0;
        }
        return dispatch(words[0], std::span(words).subspan(1));
    } catch (const BadInput& error) {
        std::cout.flush();
        std::cerr << "modhost: " << error.what() << '\n';
        return 2;
    } catch (const std::exception& error) {
        std::cout.flush();
        std::cerr << "modhost: stopped by an exception: " << error.what() << '\n';
        return 1;
    }
}
