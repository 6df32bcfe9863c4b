/*
 * Turns the argument words into one CommandLine, guided by a table that says what each option
 * takes and whether it selects a command or sets a flag. The words are read once from left to
 * right, and an option may use up the words after it. The first mistake ends the parse and is
 * returned as text in the error field, not thrown. Rules that depend on the whole line are checked
 * after the last word.
 */
#include "app/commands/command_line.h"

#include <string_view>

namespace tamborix {

namespace {

// OptionalValue may be left out, Files runs up to the next option, and Directory uses the next
// word even if that looks like an option.
enum class Takes { Nothing, OptionalValue, Files, Directory };

struct OptionRow {
    std::string_view long_name;  // after "--"
    char short_name;             // after "-"; 0 for none
    Takes takes;
    // The command it selects, or none for a setting such as --mute.
    std::optional<Command> command;
    // The flag in CommandLine that the option turns on, or null if it has none.
    bool CommandLine::*setting;
};

// A row with neither a command nor a setting must take a Directory: once those cases are dealt
// with, the parser reads the row's command without testing that there is one.
constexpr OptionRow option_rows[] = {
    {"help", 'h', Takes::Nothing, Command::Help, nullptr},
    {"version", 'V', Takes::Nothing, Command::Version, nullptr},
    {"list", 0, Takes::OptionalValue, Command::List, nullptr},
    {"mute", 0, Takes::Nothing, std::nullopt, &CommandLine::mute},
    {"upcoming", 0, Takes::OptionalValue, Command::Upcoming, nullptr},
    {"export-ics", 0, Takes::Nothing, Command::ExportCalendar, nullptr},
    {"import", 0, Takes::Files, Command::Import, nullptr},
    {"dry-run", 0, Takes::Nothing, std::nullopt, &CommandLine::dry_run},
    {"directory", 'C', Takes::Directory, std::nullopt, nullptr},
};

// The option a word names, with a value given in the same word: "--list=2",
// or for a short option that takes a directory, "-Cdir".
const OptionRow* find_option(std::string_view word, std::string_view& value, bool& has_value) {
    has_value = false;
    if (word.starts_with("--")) {
        std::string_view name = word.substr(2);
        if (const auto equals = name.find('='); equals != std::string_view::npos) {
            // Only the first '=' divides, so --directory=a=b gives "a=b", and --list= gives an
            // empty value that still counts as given. The value is a view into the word, which
            // must outlive it.
            value = name.substr(equals + 1);
            has_value = true;
            name = name.substr(0, equals);
        }
        for (const OptionRow& row : option_rows) {
            if (row.long_name == name) return &row;
        }
        return nullptr;
    }
    if (word.size() >= 2 && word[0] == '-') {
        for (const OptionRow& row : option_rows) {
            if (row.short_name == 0 || row.short_name != word[1]) continue;
            if (word.size() == 2) return &row;
            // Short options cannot be run together: -hV is unknown, while -Cdir yields "dir".
            if (row.takes != Takes::Directory) return nullptr;
            value = word.substr(2);
            has_value = true;
            return &row;
        }
    }
    return nullptr;
}

std::string name_of(const OptionRow& row) {
    return "--" + std::string(row.long_name);
}

// An operand of --import, or a value of an option that takes one: a word
// that is no option; "-" is standard input.
bool is_operand(std::string_view word) {
    // An empty word is an operand as well.
    return !word.starts_with("-") || word == "-";
}

// "--upcoming -1": a value, so that the bad number is named as a bad number
// rather than as an unknown option.
bool is_negative_number(std::string_view word) {
    // Only the first character after the dash is looked at, so "-1x" passes too and is left to the
    // number check.
    return word.size() >= 2 && word[0] == '-' && word[1] >= '0' && word[1] <= '9';
}

// Starts from a fresh CommandLine, so nothing parsed before the mistake is handed on with it.
CommandLine failure(std::string why) {
    CommandLine line;
    line.error = std::move(why);
    return line;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& arguments) {
    CommandLine line;
    // Tells a line that has named no command yet from one that has, and remembers which option it
    // was for the messages on clashes.
    const OptionRow* command_option = nullptr;
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // After "--" words are files only if --import stood before it; otherwise the first one is
        // an error.
        if (options_ended) {
            if (command_option == nullptr || command_option->takes != Takes::Files)
                return failure("unexpected argument '" + word + "'");
            line.files.push_back(word);
            continue;
        }
        if (word == "--") {
            options_ended = true;
            continue;
        }
        std::string_view value;
        bool has_value = false;
        // Operands, "-" among them, are never looked up as options.
        const OptionRow* row = is_operand(word) ? nullptr : find_option(word, value, has_value);
        if (row == nullptr && command_option != nullptr && command_option->takes == Takes::Files &&
            is_operand(word)) {
            // A file of --import after another option: --import --dry-run a.vcf
            line.files.push_back(word);
            continue;
        }
        if (row == nullptr) {
            if (!is_operand(word)) return failure("unknown option '" + word + "'");
            return failure("unexpected argument '" + word + "'");
        }
        if (row->takes == Takes::Directory) {
            // As with git -C and make -C, the next word is the directory,
            // whatever it looks like.
            if (!has_value) {
                if (i + 1 == arguments.size())
                    return failure(std::string(word.starts_with("--") ? name_of(*row) : "-C") +
                                   " needs a directory");
                // Stepping i here keeps the loop from reading the directory again as a word of its
                // own.
                value = arguments[++i];
            }
            // Kept in the order given, as each directory is taken from the one before.
            line.directories.emplace_back(value);
            continue;
        }
        if (has_value && row->takes == Takes::Nothing)
            return failure(name_of(*row) + " takes no value");
        // Ends the parse at once, so mistakes further on go unnoticed, while one before it has
        // already been returned. Directories given so far are kept; a command or setting before it
        // is dropped.
        if (row->command == Command::Help || row->command == Command::Version) {
            CommandLine answer;
            answer.command = *row->command;
            answer.directories = std::move(line.directories);
            return answer;
        }
        // Giving a setting twice changes nothing, unlike a command.
        if (row->setting != nullptr) {
            line.*(row->setting) = true;
            continue;
        }
        // Rows are compared by address, which works because each option has one row in the table
        // and find_option returns pointers into it.
        if (command_option != nullptr && command_option != row)
            return failure(name_of(*command_option) + " and " + name_of(*row) +
                           " cannot be combined");
        if (command_option == row) return failure(name_of(*row) + " given twice");
        command_option = row;
        line.command = *row->command;
        if (row->takes == Takes::Files) {
            // Every word up to the next option names a file; "-" is standard input.
            if (has_value) line.files.emplace_back(value);
            // Stops at the first option; files after that one are picked up by the test near the
            // top of the loop.
            while (i + 1 < arguments.size() && is_operand(arguments[i + 1]))
                line.files.push_back(arguments[++i]);
        } else if (has_value) {
            // Stored even when empty, so --list= goes to the month check and does not fall back to
            // the current month.
            line.argument = std::string(value);
        } else if (row->takes == Takes::OptionalValue && i + 1 < arguments.size() &&
                   (is_operand(arguments[i + 1]) || is_negative_number(arguments[i + 1])) &&
                   arguments[i + 1] != "-") {
            // "--list 5" takes the 5 and "--list --mute" takes nothing. A lone "-" is left where
            // it is and reported in the next round as an unexpected argument.
            line.argument = arguments[++i];
        }
    }
    // Can be judged only now, as the files may come after another option or after "--".
    if (line.command == Command::Import && line.files.empty())
        return failure("--import needs at least one FILE");
    // Waits for the end because --dry-run may stand before --import.
    if (line.dry_run && line.command != Command::Import)
        return failure("--dry-run goes only with --import");
    return line;
}

// Built on the first call and kept until the program ends, so the reference stays valid. Options
// and limits such as 1-366 are written out in the text and must be changed by hand along with the
// table and the checks.
const std::string& usage_text() {
    static const std::string text =
        "Usage: tamborix [-C DIR] [--mute]\n"
        "       tamborix [-C DIR] --list [MONTH] | --upcoming [DAYS]\n"
        "       tamborix [-C DIR] --import [--dry-run] [--] FILE... | --export-ics\n"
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
        "  -C DIR, --directory DIR\n"
        "                  work in DIR, on DIR/TAMBORIX, as if started there; each\n"
        "                  further -C is taken from the one before\n"
        "  --              the words after it are files of --import, not options\n"
        "  -h, --help      show this text and exit\n"
        "  -V, --version   show the version and exit\n"
        "\n"
        "See tamborix(1) for the keys, the file and the error numbers.\n";
    return text;
}

}  // namespace tamborix
