#include "app/exchange_helper/import_command.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/commands/command_answers.h"
#include "app/commands/locale_text.h"
#include "app/commands/occasion_list.h"
#include "app/commands/upcoming.h"
#include "app/exchange_helper/bounded_input.h"
#include "app/exchange_helper/import_tally.h"
#include "app/exchange_helper/interruptible_file_system.h"
#include "app/occasions/occasion_files.h"
#include "exchange/ascii_case.h"
#include "exchange/calendar_reader.h"
#include "exchange/cp437_text.h"
#include "exchange/file_text.h"
#include "exchange/format_error.h"
#include "exchange/imported_occasion.h"
#include "exchange/transliteration.h"
#include "exchange/vcard_occasions.h"
#include "exchange/vcard_reader.h"
#include "runtime/system_date.h"
#include "runtime/termination.h"
#include "store/file_table.h"
#include "store/posix_file_system.h"

namespace tamborix {

namespace {

// Larger files are no address book or calendar a person keeps.
constexpr std::size_t largest_file = 64 * 1024 * 1024;

struct SourceFailure {
    std::string message;
};

// The whole input; more than the limit is refused as soon as it is read,
// so that a device or a pipe without end is no risk.
std::string read_whole(const std::string& name) {
    const bool standard_input = name == "-";
    const std::string shown = standard_input ? "standard input" : name;
    BoundedInput input = standard_input ? read_bounded(STDIN_FILENO, largest_file)
                                        : read_bounded(name, largest_file);
    switch (input.end) {
        case BoundedInput::End::Whole:
            return std::move(input.bytes);
        case BoundedInput::End::TooLarge:
            throw SourceFailure{shown + " is larger than 64 MiB"};
        case BoundedInput::End::IsDirectory:
            throw SourceFailure{shown + " is a directory, not a file"};
        case BoundedInput::End::CannotOpen:
        case BoundedInput::End::CannotRead:
            break;
    }
    throw SourceFailure{"cannot read " + shown + ": " + std::strerror(input.error)};
}

// Contact cards or a calendar, told by how the text begins; `shown` names
// the file in messages.
ImportBatch occasions_of_file(const std::string& shown, std::string file_bytes,
                              std::chrono::year_month_day today) {
    try {
        // UTF-16 and UTF-32 files as UTF-8, before their format is told.
        const std::string bytes = utf8_of_file_text(std::move(file_bytes));
        std::string_view text = bytes;
        if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        const std::size_t start = text.find_first_not_of(" \t\r\n");
        text.remove_prefix(start == std::string_view::npos ? text.size() : start);
        if (begins_with_ignoring_case(text, "BEGIN:VCARD")) return occasions_of_card_text(bytes);
        if (begins_with_ignoring_case(text, "BEGIN:VCALENDAR"))
            return occasions_of_calendar(bytes, today);
    } catch (const FormatError& e) {
        std::string where = shown;
        if (e.line() > 0) where.append(1, ':').append(std::to_string(e.line()));
        throw SourceFailure{where.append(": ").append(e.what())};
    }
    throw SourceFailure{shown + ": neither contact cards (vCard) nor a calendar (iCalendar)"};
}

// A record as the answers show it: "ANN SMITH 03/14 BIRTHDAY".
std::string shown_record(const OccasionRecord& record, const LocaleText& text) {
    return text.show(record.name.bytes()) + " " + text.show(record.date.bytes()) + " " +
           text.show(record.occasion.bytes());
}

// An entry's name as its file writes it, so that two entries that give one
// record can be told apart; in Latin letters where the locale's encoding
// is not UTF-8.
std::string shown_who(const std::string& who, const LocaleText& text) {
    return text.is_utf8() ? terminal_safe_utf8(who) : text.show(transliterated_cp437(who));
}

// The entries that give one record, named on standard error.
void report_same_records(const Tally& result, const std::vector<FoundEntry>& found,
                         const LocaleText& text) {
    for (const SameRecord& same : result.same_records) {
        std::string places;
        for (std::size_t i = 0; i < same.entries.size(); ++i) {
            const FoundEntry& entry = found[same.entries[i]];
            if (i > 0) places += i + 1 == same.entries.size() ? " and " : ", ";
            places += entry.place;
            if (!entry.occasion.who.empty())
                places += " (" + shown_who(entry.occasion.who, text) + ")";
        }
        std::fprintf(stderr, "tamborix: --import: %s give the same record, added once: %s\n",
                     places.c_str(), shown_record(same.record, text).c_str());
    }
}

}  // namespace

int import_occasions(const CommandLine& command_line) {
    const LocaleText text = LocaleText::of_environment();
    std::vector<FoundEntry> found;
    // The lines naming entries not added, by file and line.
    struct Note {
        std::size_t file = 0;
        int line = 0;
        std::string text;
    };
    std::vector<Note> notes;
    std::vector<std::size_t> file_of_entry;
    std::vector<std::string> reasons;
    const std::chrono::year_month_day today = system_date();
    try {
        if (!today.ok()) throw SourceFailure{"the system's date is not known"};
        for (std::size_t file = 0; file < command_line.files.size(); ++file) {
            const std::string& name = command_line.files[file];
            const std::string shown = name == "-" ? "standard input" : name;
            const ImportBatch batch = occasions_of_file(shown, read_whole(name), today);
            for (const ImportedOccasion& o : batch.occasions) {
                found.push_back({text.show(shown) + ":" + std::to_string(o.line), o});
                file_of_entry.push_back(file);
            }
            for (const SkippedEntry& s : batch.skipped) {
                notes.push_back({file, s.line,
                                 text.show(shown) + ":" + std::to_string(s.line) + ": skipped" +
                                     (s.who.empty() ? "" : " " + shown_who(s.who, text)) + ": " +
                                     s.reason + "\n"});
                reasons.push_back(s.reason);
            }
        }
    } catch (const SourceFailure& failure) {
        std::fprintf(stderr, "tamborix: --import: %s; nothing was added\n",
                     text.show(failure.message).c_str());
        return 1;
    }

    // A signal while reading ends the import here, before the file is
    // touched; one while writing abandons the new file before its rename.
    throw_if_termination_requested();
    Tally result;
    try {
        InterruptibleFileSystem file_system(posix_file_system(), throw_if_termination_requested);
        FileTable files(file_system, FileTable::large_block_size);
        // The file read once, past the entries' keys.
        ImportTally counting(found);
        if (command_line.dry_run) {
            if (files.file_exists(occasion_file_name)) {
                files.open_file(1, occasion_file_name, FileMode::Input);
                files.each_record(
                    1, [&](const WrittenRecord& written) { counting.look_over(written); },
                    [&](const OccasionRecord& record) { counting.look_over(record); });
                files.close_all_files();
            }
            result = counting.result();
        } else {
            files.add_records(occasion_file_name, [&](PresentRecords& present) {
                counting.look_over(present);
                result = counting.result();
                return result.to_add;
            });
        }
    } catch (const RunTimeError& error) {
        report_file_error(command_line.dry_run ? "read" : "add to", error);
        return 1;
    }

    for (const AlreadyThere& there : result.already_there) {
        const FoundEntry& entry = found[there.entry];
        notes.push_back(
            {file_of_entry[there.entry], entry.occasion.line,
             entry.place + ": already there" +
                 (entry.occasion.who.empty() ? "" : " " + shown_who(entry.occasion.who, text)) +
                 ": " + shown_record(there.held, text) + "\n"});
    }
    std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        return std::tie(a.file, a.line) < std::tie(b.file, b.line);
    });
    report_same_records(result, found, text);

    std::string answer;
    for (const Note& note : notes) answer += note.text;
    // The file is the old one or the new one whole: a signal from here on
    // has nothing to wait for, not even an answer nobody reads.
    end_termination_handling();

    if (command_line.dry_run)
        for (const OccasionRecord& r : result.to_add)
            answer += format_occasion_line(r, false, text);
    std::size_t repeated = 0;
    for (const SameRecord& same : result.same_records) repeated += same.entries.size() - 1;
    answer += (command_line.dry_run ? "would add " : "added ") +
              std::to_string(result.to_add.size()) + ", already there " +
              std::to_string(result.already_there.size()) + ", " + skipped_summary(reasons) +
              (repeated == 0 ? "" : ", repeated " + std::to_string(repeated)) + "\n";
    return write_answer(stdout, answer) ? 0 : 1;
}

}  // namespace tamborix
