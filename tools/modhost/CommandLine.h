#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

// How a command reads its words, on CLI11: "--json" alone, "--set VALUE" or
// "--set=VALUE"; the words that are no option are its plug-ins. Every option
// can also come from a settings file, `--config FILE` (TOML or INI: `json =
// true`, `set = ["Mode=ON", "Invert=1"]`); the command line wins over the file.
class CommandLine {
public:
    // `usage` and `about` open the command's help, `closing` (its exit codes) ends it.
    CommandLine(std::string command, std::string usage, std::string about, std::string closing);

    // Where the command declares its options.
    CLI::App& options() { return app_; }
    const CLI::App& options() const { return app_; }

    // Reads the words. Bad input (an unknown option, a missing or malformed
    // value, an unreadable settings file) throws BadInput naming it in one line.
    void parse(std::span<const std::string> words);

    // The words that are no option, in the order given.
    const std::vector<std::string>& positionals() const { return positionals_; }

    // The one positional word a command needs, e.g. its PLUGIN; throws BadInput.
    std::string onePositional(const char* what) const;

    // The values of these options, in the order given: the command line's
    // first, then the settings file's. Each pair is the option's name and a value.
    std::vector<std::pair<std::string, std::string>> inOrder(
        std::initializer_list<const CLI::Option*> chosen) const;

    // What `modhost COMMAND --help` prints: usage, about, every option, closing.
    std::string help() const;

private:
    std::string command_;
    std::string usage_;
    std::string about_;
    std::string closing_;
    CLI::App app_;
    std::vector<std::string> positionals_;
};

// A check that an option's value is a whole number within [low, high]; its
// message reads "--timeout takes a whole number from 1 to 600, not '0'".
CLI::Validator wholeNumberFrom(std::uint64_t low, std::uint64_t high);

// Words separated by commas ("a,b" gives a and b); empty words are dropped.
std::vector<std::string> splitCommas(const std::string& text);
