#include "app/commands/command_line.h"

#include <string_view>

namespace tamborix {

namespace {

enum class Takes { Nothing, OptionalValue, Files };

struct OptionRow {
    std::string_view long_name;  // after "--"
    char short_name;             // after "-"; 0 for none
    Takes takes;
    // The command it selects, or none for a setting such as --mute.
    std::optional<Command> command;
    bool CommandLine::*setting;
};

constexpr OptionRow option_rows[] = {
    {"help", 'h', Takes::Nothing, Command::Help, nullptr},
    {"version", 'V', Takes::Nothing, Command::Version, nullptr},
    {"list", 0, Takes::OptionalValue, Command::List, nullptr},
    {"mute", 0, Takes::Nothing, std::nullopt, &CommandLine::mute},
    {"upcoming", 0, Takes::OptionalValue, Command::Upcoming, nullptr},
    {"export-ics", 0, Takes::Nothing, Command::ExportCalendar, nullptr},
    {"import", 0, Takes::Files, Command::Import, nullptr},
    {"dry-run", 0, Takes::Nothing, std::nullopt, &CommandLine::dry_run},
};

const OptionRow* find_option(std::string_view word, std::string_view& value, bool& has_value) {
    has_value = false;
    if (word.starts_with("--")) {
        std::string_view name = word.substr(2);
        if (const auto equals = name.find('='); equals != std::string_view::npos) {
            value = name.substr(equals + 1);
            has_value = true;
            name = name.substr(0, equals);
        }
        for (const OptionRow& row : option_rows) {
            if (row.long_name == name) return &row;
        }
        return nullptr;
    }
    if (word.size() == 2 && word[0] == '-') {
        for (const OptionRow& row : option_rows) {
            if (row.short_name != 0 && row.short_name == word[1]) return &row;
        }
    }
    return nullptr;
}

std::string name_of(const OptionRow& row) {
    return "--" + std::string(row.long_name);
}

CommandLine failure(std::string why) {
    CommandLine line;
    line.error = std::move(why);
    return line;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& arguments) {
    CommandLine line;
    const OptionRow* command_option = nullptr;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        std::string_view value;
        bool has_value = false;
        const OptionRow* row =
            word.starts_with("-") ? find_option(word, value, has_value) : nullptr;
        if (row == nullptr && command_option != nullptr && command_option->takes == Takes::Files &&
            (!word.starts_with("-") || word == "-")) {
            // A file of --import after another option: --import --dry-run a.vcf
            line.files.push_back(word);
            continue;
        }
        if (row == nullptr) {
            if (word.starts_with("-") && word != "-")
                return failure("unknown option '" + word + "'");
            return failure("unexpected argument '" + word + "'");
        }
        if (has_value && row->takes == Takes::Nothing)
            return failure(name_of(*row) + " takes no value");
        if (row->command == Command::Help || row->command == Command::Version) {
            CommandLine answer;
            answer.command = *row->command;
            return answer;
        }
        if (row->setting != nullptr) {
            line.*(row->setting) = true;
            continue;
        }
        if (command_option != nullptr && command_option != row)
            return failure(name_of(*command_option) + " and " + name_of(*row) +
                           " cannot be combined");
        if (command_option == row) return failure(name_of(*row) + " given twice");
        command_option = row;
        line.command = *row->command;
        if (row->takes == Takes::Files) {
            // Every word up to the next option names a file; "-" is standard input.
            if (has_value) line.files.emplace_back(value);
            while (i + 1 < arguments.size() &&
                   (!arguments[i + 1].starts_with("-") || arguments[i + 1] == "-"))
                line.files.push_back(arguments[++i]);
        } else if (has_value) {
            line.argument = std::string(value);
        } else if (row->takes == Takes::OptionalValue && i + 1 < arguments.size() &&
                   !arguments[i + 1].starts_with("-")) {
            line.argument = arguments[++i];
        }
    }
    if (line.command == Command::Import && line.files.empty())
        return failure("--import needs at least one FILE");
    if (line.dry_run && line.command != Command::Import)
        return failure("--dry-run goes only with --import");
    return line;
}

const std::string& usage_text() {
    static const std::string text =
        "Usage: tamborix [--mute]\n"
        "       tamborix --list [MONTH] | --upcoming [DAYS]\n"
        "       tamborix --import [--dry-run] FILE... | --export-ics\n"
        "       tamborix -h | --help | -V | --version\n"
        "A reminder of birthdays and other yearly occasions at the console.\n"
        "\n"
        "Shows this month's occasions from the file TAMBORIX in the current directory,\n"
        "then a menu: Esc ends, S lists another month, U adds or deletes occasions.\n"
        "Ctrl+\\ ends the program. Left alone it counts to 200 and ends.\n"
        "\n"
        "  --mute          run with the sound off (the timing stays the same)\n"
        "  --list [MONTH]  print the occasions of this month, or of MONTH (1-12),\n"
        "                  one per line, today's marked with '*', and exit\n"
        "  --upcoming [DAYS]\n"
        "                  print the occasions of today and the 13 days after it, or\n"
        "                  of DAYS days (1-366), by date with how far away, and exit\n"
        "  --import FILE...\n"
        "                  add the birthdays and anniversaries of contact cards (.vcf)\n"
        "                  and the yearly and all-day events of calendars (.ics; '-'\n"
        "                  reads standard input), those not there yet, in one change\n"
        "  --dry-run       with --import: show what it would add, and change nothing\n"
        "  --export-ics    print the occasions as an iCalendar file of yearly\n"
        "                  all-day events, and exit\n"
        "  -h, --help      show this text and exit\n"
        "  -V, --version   show the version and exit\n"
        "\n"
        "See tamborix(1) for the keys, the file and the error numbers.\n";
    return text;
}

}  // namespace tamborix
