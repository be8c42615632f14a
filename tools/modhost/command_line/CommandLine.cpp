/*
 * Wraps CLI11 behind CommandLine. Each add method binds an option to the caller's variable, and
 * parse runs CLI11 over the words, turning each kind of parse error into one BadInput line. Words
 * CLI11 did not take become positionals, unless they look like options. Help is laid out here
 * rather than by CLI11, and inOrder recovers the order in which options were given. Options are
 * added before parse; positionals, given and inOrder read what parse left behind.
 */
#include "command_line/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <sstream>

#include <CLI/CLI.hpp>

#include "text/BadInput.h"

namespace {

// The column where an option's description starts in the help.
constexpr std::size_t kDescriptionColumn = 22;

// A value's placeholder in the help: "--set PIN=VALUE", "--timeout SECONDS".
std::string optionHeading(const CLI::Option& option) {
    std::string heading = option.get_name(false, true);
    // The type name is added only when one was set, so a flag shows its name alone.
    if (!option.get_type_name().empty()) heading += " " + option.get_type_name();
    return heading;
}

// One option, its description beside it and under it, as CLI11 lays out its own help.
void printOption(std::ostream& out, const CLI::Option& option) {
    std::string heading = "  " + optionHeading(option);
    const std::string indent(kDescriptionColumn, ' ');
    // Two columns are kept free before the description. E.g. "  --timeout SECONDS" is 19
    // characters, and 19 + 2 is not over 22, so it is padded with 3 spaces; a longer heading puts
    // the description on the next line.
    if (heading.size() + 2 > kDescriptionColumn) {
        out << heading << '\n' << indent;
    } else {
        out << heading << std::string(kDescriptionColumn - heading.size(), ' ');
    }
    for (const char c : option.get_description()) {
        out.put(c);
        // Every line after a newline starts at the description column, under the first line.
        if (c == '\n') out << indent;
    }
    out << '\n';
}

// A check that an option's value is a whole number within [low, high]; its
// message reads "--timeout takes a whole number from 1 to 600, not '0'".
CLI::Validator wholeNumberFrom(std::uint64_t low, std::uint64_t high) {
    const std::string range = std::to_string(low) + " to " + std::to_string(high);
    return CLI::Validator(
        [low, high, range](std::string& text) -> std::string {
            std::uint64_t number = 0;
            // from_chars takes no sign or spaces. A minus sign, trailing text such as "12x", or a
            // value past uint64 all fall through to the message.
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), number);
            if (error == std::errc() && end == text.data() + text.size() && number >= low &&
                number <= high) {
                // CLI11 reads an empty string as a valid value.
                return {};
            }
            return "takes a whole number from " + range + ", not '" + text + "'";
        },
        "", "wholeNumberFrom");
}

// The option a parse error names: "--set" from "--set: 1 required PIN=VALUE missing".
std::string optionNamed(const std::string& message) {
    // Everything before the first colon; a message with no colon comes back whole.
    return message.substr(0, message.find(':'));
}

}  // namespace

// CLI11's parser, which only this file sees.
struct CommandLine::Parser {
    explicit Parser(const std::string& name) : app(name) {}

    CLI::App app;
};

CommandLine::CommandLine(std::string command, std::string usage, std::string about,
                         std::string closing)
    : command_(std::move(command)),
      usage_(std::move(usage)),
      about_(std::move(about)),
      closing_(std::move(closing)),
      parser_(std::make_unique<Parser>("modhost " + command_)) {
    CLI::App& app = parser_->app;
    // The front end answers --help before parsing; an unknown word is ours to name.
    app.set_help_flag();
    // Unknown words are kept for remaining() instead of failing the parse, so parse below can name
    // them in its own wording.
    app.allow_extras();
    app.set_config("--config", "",
                   "read options from FILE as well (TOML or INI: json = true,\n"
                   "set = [\"Mode=ON\"]); the command line wins over it")
        ->type_name("FILE");
    // An unknown key in the settings file is an error rather than being ignored.
    app.allow_config_extras(CLI::config_extras_mode::error);
}

CommandLine::~CommandLine() = default;

void CommandLine::addFlag(const std::string& name, bool& value, const std::string& description) {
    parser_->app.add_flag(name, value, description);
}

void CommandLine::addText(const std::string& name, std::string& value, const std::string& valueName,
                          const std::string& description) {
    parser_->app.add_option(name, value, description)->type_name(valueName);
}

void CommandLine::addTexts(const std::string& name, std::vector<std::string>& values,
                           const std::string& valueName, const std::string& description) {
    parser_->app.add_option(name, values, description)
        ->type_name(valueName)
        ->allow_extra_args(false);
}

void CommandLine::addNumber(const std::string& name, int& value, const std::string& valueName,
                            const std::string& description, int low, int high) {
    // The validator reads the text as unsigned, so a value written with a minus sign is rejected
    // before the range test.
    parser_->app.add_option(name, value, description)
        ->type_name(valueName)
        ->check(wholeNumberFrom(static_cast<std::uint64_t>(low), static_cast<std::uint64_t>(high)));
}

void CommandLine::addNumber(const std::string& name, std::uint64_t& value,
                            const std::string& valueName, const std::string& description,
                            std::uint64_t low, std::uint64_t high) {
    parser_->app.add_option(name, value, description)
        ->type_name(valueName)
        ->check(wholeNumberFrom(low, high));
}

bool CommandLine::given(const std::string& name) const {
    return parser_->app.count(name) > 0;
}

void CommandLine::parse(std::span<const std::string> words) {
    CLI::App& app = parser_->app;
    // CLI11 takes the words last first.
    std::vector<std::string> reversed(words.rbegin(), words.rend());
    // The narrower CLI11 errors come before ParseError, their base, so each keeps its own wording;
    // any other parse error gets the command's name in front.
    try {
        app.parse(reversed);
    } catch (const CLI::ConfigError& error) {
        throw BadInput(std::string("--config: ") + error.what());
    } catch (const CLI::FileError& error) {
        throw BadInput(std::string("--config: ") + error.what());
    } catch (const CLI::ArgumentMismatch& error) {
        throw BadInput(optionNamed(error.what()) + " needs a value");
    } catch (const CLI::ValidationError& error) {
        // "--timeout: takes a whole number ..." reads "--timeout takes a whole number ...".
        std::string message = error.what();
        const auto colon = message.find(": ");
        // Only the colon goes, so "--timeout: takes" becomes "--timeout takes".
        if (colon != std::string::npos) message.erase(colon, 1);
        throw BadInput(message);
    } catch (const CLI::ParseError& error) {
        throw BadInput("modhost " + command_ + ": " + error.what());
    }
    for (const std::string& word : app.remaining()) {
        // A lone "-" is kept as a positional. Any longer word starting with "-" is an unknown
        // option, named without its "=VALUE"; e.g. "--sett=1" reports '--sett'.
        if (word.size() > 1 && word.front() == '-') {
            throw BadInput("modhost " + command_ + " has no option '" +
                           word.substr(0, word.find('=')) + "' (modhost --help lists them)");
        }
        positionals_.push_back(word);
    }
}

std::string CommandLine::onePositional(const char* what) const {
    if (positionals_.empty()) {
        throw BadInput("modhost " + command_ + " needs a " + what + " (modhost --help shows how)");
    }
    // When there are two or more, only the second is named in the error.
    if (positionals_.size() > 1) {
        throw BadInput("modhost " + command_ + " takes one " + what + ", not also '" +
                       positionals_[1] + "'");
    }
    return positionals_.front();
}

std::vector<std::pair<std::string, std::string>> CommandLine::inOrder(
    std::initializer_list<std::string_view> names) const {
    const CLI::App& app = parser_->app;
    std::vector<const CLI::Option*> chosen;
    // Each name must be one added before parse; CLI11's get_option throws for any other.
    for (const std::string_view name : names) chosen.push_back(app.get_option(std::string(name)));
    // Counts the results already handed out for each option, so a repeated option gives its values
    // one at a time, in their order.
    std::map<const CLI::Option*, std::size_t> taken;
    std::vector<std::pair<std::string, std::string>> values;
    const auto take = [&](const CLI::Option* option) {
        const auto& results = option->results();
        std::size_t& next = taken[option];
        if (next < results.size()) values.emplace_back(option->get_name(), results[next++]);
    };
    // parse_order has an entry for each time an option was given, so chosen options come out
    // interleaved as typed; e.g. --set A --timeout 5 --set C gives A, 5, C.
    for (const CLI::Option* option : app.parse_order()) {
        if (std::find(chosen.begin(), chosen.end(), option) != chosen.end()) take(option);
    }
    // What the settings file gave: not in the command line's order.
    for (const CLI::Option* option : chosen) {
        while (taken[option] < option->results().size()) take(option);
    }
    return values;
}

std::string CommandLine::help() const {
    const CLI::App& app = parser_->app;
    std::ostringstream out;
    out << usage_ << '\n' << about_ << "\noptions:\n";
    // Options print in the order they were added, so --config comes first; positionals are left
    // out.
    for (const CLI::Option* option : app.get_options()) {
        if (!option->get_positional()) printOption(out, *option);
    }
    out << '\n' << closing_;
    return out.str();
}

std::vector<std::string> splitCommas(const std::string& text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        std::string word =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Empty pieces are dropped; e.g. "a,,b," gives a and b, and "" gives nothing.
        if (!word.empty()) words.push_back(std::move(word));
        if (comma == std::string::npos) return words;
        start = comma + 1;
    }
}
