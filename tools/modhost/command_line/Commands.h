#pragma once

#include <span>
#include <string>

// The front end's commands. Each takes the words after its name and
// answers the process's exit code: 0 done, 1 the plug-in failed or broke
// the interface. Bad input throws BadInput, which the caller turns into
// one line on standard error and exit code 2.
int describeCommand(std::span<const std::string> words);
int runCommand(std::span<const std::string> words);
int validateCommand(std::span<const std::string> words);

// What `modhost COMMAND --help` prints: the command's usage and options.
std::string describeHelp();
std::string runHelp();
std::string validateHelp();

// A command as the program's usage lists it and its dispatch finds it; each
// command's file defines its own.
struct Command {
    const char* name;
    int (*run)(std::span<const std::string> words);
    std::string (*help)();
    bool reportsCrashes;   // the plug-in runs in this process: a crash is reported here
    const char* synopsis;  // its usage lines, each "modhost ...", one a line
    const char* summary;   // what it does, for the usage's list of commands
};

extern const Command kDescribeCommand;
extern const Command kRunCommand;
extern const Command kValidateCommand;
// modhost.exe's child process of a check (ChildJobCommand.cpp).
extern const Command kChildJobCommand;

// The commands this build has, in the order its usage lists them. Each
// platform's build gives its own list (CommandTable.cpp on Linux,
// CommandTableWindows.cpp for modhost.exe), so that a command a build does
// not have is neither listed nor accepted.
std::span<const Command* const> allCommands();
// Commands one modhost process gives another, accepted but never listed.
std::span<const Command* const> internalCommands();
