#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How a command reads its words, on CLI11: "--json" alone, "--set VALUE" or
// "--set=VALUE"; the words that are no option are its plug-ins. Every option
// can also come from a settings file, `--config FILE` (TOML or INI: `json =
// true`, `set = ["Mode=ON", "Invert=1"]`); the command line wins over the file.
//
// CLI11 is a large header-only library: only CommandLine.cpp includes it, so
// that the commands compile without it.
class CommandLine {
public:
    // `usage` and `about` open the command's help, `closing` (its exit codes) ends it.
    CommandLine(std::string command, std::string usage, std::string about, std::string closing);
    ~CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // The command's options, each bound to the variable the parse fills in.
    // A description may run over several lines; a value's placeholder
    // (`valueName`, "PIN=VALUE") names it in the help.

    // "--json": present or not.
    void addFlag(const std::string& name, bool& value, const std::string& description);
    // "--junit FILE": one value.
    void addText(const std::string& name, std::string& value, const std::string& valueName,
                 const std::string& description);
    // "--set PIN=VALUE", given any number of times: every value, in order.
    void addTexts(const std::string& name, std::vector<std::string>& values,
                  const std::string& valueName, const std::string& description);
    // "--timeout SECONDS": a whole number from `low` to `high`; any other
    // value is bad input ("--timeout takes a whole number from 1 to 600, not '0'").
    void addNumber(const std::string& name, int& value, const std::string& valueName,
                   const std::string& description, int low, int high);
    void addNumber(const std::string& name, std::uint64_t& value, const std::string& valueName,
                   const std::string& description, std::uint64_t low, std::uint64_t high);

    // Reads the words. Bad input (an unknown option, a missing or malformed
    // value, an unreadable settings file) throws BadInput naming it in one line.
    void parse(std::span<const std::string> words);

    // Whether the option was given, on the command line or in the settings file.
    bool given(const std::string& name) const;

    // The words that are no option, in the order given.
    const std::vector<std::string>& positionals() const { return positionals_; }

    // The one positional word a command needs, e.g. its PLUGIN; throws BadInput.
    std::string onePositional(const char* what) const;

    // The values of these options, in the order given: the command line's
    // first, then the settings file's. Each pair is the option's name and a value.
    std::vector<std::pair<std::string, std::string>> inOrder(
        std::initializer_list<std::string_view> names) const;

    // What `modhost COMMAND --help` prints: usage, about, every option, closing.
    std::string help() const;

private:
    struct Parser;

    std::string command_;
    std::string usage_;
    std::string about_;
    std::string closing_;
    std::unique_ptr<Parser> parser_;
    std::vector<std::string> positionals_;
};

// Words separated by commas ("a,b" gives a and b); empty words are dropped.
std::vector<std::string> splitCommas(const std::string& text);
