// modhost: a host of our own for plug-ins of this format. It describes a
// plug-in, runs its module with pin values held as a host holds them, and
// validates it against the interface.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "ModhostVersion.h"
#include "command_line/Commands.h"
#include "command_line/PlatformProcess.h"
#include "text/BadInput.h"

namespace {

// Appends each line of `lines` to `text`, the first after `first`, the
// others after `next`.
void appendLines(std::string& text, std::string_view lines, std::string_view first,
                 std::string_view next) {
    // Example: lines "a\nb" with first "Usage: " and next "  or:  " give "Usage: a\n  or:  b\n"; a
    // trailing newline adds no empty line because the loop ends once the view is empty.
    std::string_view prefix = first;
    while (!lines.empty()) {
        // find answers npos when no newline is left, and min clamps it to the size, so the last
        // line is taken whole.
        const std::size_t end = std::min(lines.find('\n'), lines.size());
        text.append(prefix).append(lines.substr(0, end)).append("\n");
        prefix = next;
        // end + 1 also drops the newline; min keeps remove_prefix within the view for a last line
        // that has none.
        lines.remove_prefix(std::min(end + 1, lines.size()));
    }
}

// The usage, laid out as help2man reads it (the manual page is made from
// it): the commands' synopses and summaries come from this build's table.
std::string usage() {
    std::string text;
    const char* lead = "Usage: ";
    for (const Command* command : allCommands()) {
        appendLines(text, command->synopsis, lead, "  or:  ");
        // Only the first synopsis line of the whole text starts with "Usage: "; every later line,
        // including the first line of later commands, starts with "  or:  ".
        lead = "  or:  ";
    }
    text +=
        "  or:  modhost COMMAND --help\n"
        "  or:  modhost --version\n"
        "Loads a plug-in as the host does, through its two exports and its instance\n"
        "records: describes it, runs its module step by step, or validates it. Each\n"
        "command's options: modhost COMMAND --help; each option can also come from\n"
        "a settings file, --config FILE (TOML or INI).\n"
        "\n"
        "Commands:\n";
    for (const Command* command : allCommands()) {
        constexpr std::size_t kSummaryColumn = 12;
        // Padding the indented name to 12 columns lines the summaries up: "  validate" is 10
        // characters and gets 2 spaces, and continuation lines get 12 spaces.
        std::string name = "  " + std::string(command->name);
        name.resize(kSummaryColumn, ' ');
        appendLines(text, command->summary, name, std::string(kSummaryColumn, ' '));
    }
    text +=
        "\n"
        "Arguments:\n"
        "  PLUGIN    a plug-in file: a shared object of this build; the 32-bit x86\n"
        "            Linux build also runs Windows DLLs (PE32, i386) through its own\n"
        "            loader, and modhost.exe loads them with Windows' own\n"
        "\n"
        "Exit status:\n"
        "  0  done\n"
        "  1  a check failed or the module misbehaved\n"
        "  2  bad input\n"
        "\n"
        "The guide: share/doc/qk-plugin-kit/api/index.html under the kit's prefix\n"
        "(/usr for the Debian package); the checks: validator_checks.html there.\n";
    return text;
}

const Command& findCommand(const std::string& name) {
    // Internal commands are searched first and are not among the names the error lists.
    for (const Command* command : internalCommands()) {
        if (name == command->name) return *command;
    }
    std::string names;
    const auto commands = allCommands();
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (name == commands[i]->name) return *commands[i];
        // Builds "a, b and c": nothing before the first name, " and " before the last, ", "
        // between the others.
        names += (i == 0 ? "" : i + 1 == commands.size() ? " and " : ", ");
        names += commands[i]->name;
    }
    throw BadInput("no command '" + name + "'; the commands are " + names);
}

bool asksForHelp(const std::string& word) {
    return word == "--help" || word == "-h";
}

int dispatch(const std::string& name, std::span<const std::string> words) {
    const Command& command = findCommand(name);
    // --help or -h anywhere among the command's words prints its help instead of running it, even
    // when it follows other options.
    if (std::any_of(words.begin(), words.end(), asksForHelp)) {
        std::cout << command.help();
        return 0;
    }
    // Crash reporting is set up only for commands that ask for it, and before they run.
    if (command.reportsCrashes) reportPluginCrashes();
    return command.run(words);
}

}  // namespace

int main(int argc, char** argv) {
    readyStandardStreams();
    // argv[0], the program's name, is left out.
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        // Without arguments the usage goes to standard error and the exit status is 2, bad input.
        std::cerr << usage();
        return 2;
    }
    try {
        // "help COMMAND" prints that command's help; an unknown name throws BadInput, which exits
        // with 2.
        if (words[0] == "help" && words.size() > 1) {
            std::cout << findCommand(words[1]).help();
            return 0;
        }
        if (words[0] == "--version") {
            std::cout << "modhost " << kModhostVersion << '\n';
            return 0;
        }
        // A bare "help", "-h" or "--help" prints the usage to standard output and exits with 0.
        if (asksForHelp(words[0]) || words[0] == "help") {
            std::cout << usage();
            return 0;
        }
        return dispatch(words[0], std::span(words).subspan(1));
    } catch (const BadInput& error) {
        // Flushing standard output first keeps what was already written ahead of the error message
        // when both streams go to the same terminal.
        std::cout.flush();
        std::cerr << "modhost: " << error.what() << '\n';
        return 2;
    } catch (const std::exception& error) {
        std::cout.flush();
        std::cerr << "modhost: stopped by an exception: " << error.what() << '\n';
        return 1;
    }
}
