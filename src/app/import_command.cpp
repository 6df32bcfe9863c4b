#include "app/import_command.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/bounded_input.h"
#include "app/command_answers.h"
#include "app/interruptible_file_system.h"
#include "app/locale_text.h"
#include "app/occasion_list.h"
#include "app/program.h"
#include "exchange/ascii_case.h"
#include "exchange/calendar_reader.h"
#include "exchange/cp437_text.h"
#include "exchange/format_error.h"
#include "exchange/imported_occasion.h"
#include "exchange/vcard_occasions.h"
#include "exchange/vcard_reader.h"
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
ImportBatch occasions_of_file(const std::string& shown, const std::string& bytes) {
    std::string_view text = bytes;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    text.remove_prefix(start == std::string_view::npos ? text.size() : start);
    try {
        if (begins_with_ignoring_case(text, "BEGIN:VCARD"))
            return occasions_of_cards(read_vcards(bytes));
        if (begins_with_ignoring_case(text, "BEGIN:VCALENDAR")) return occasions_of_calendar(bytes);
    } catch (const FormatError& e) {
        std::string where = shown;
        if (e.line() > 0) where.append(1, ':').append(std::to_string(e.line()));
        throw SourceFailure{where.append(": ").append(e.what())};
    }
    throw SourceFailure{shown + ": neither contact cards (vCard) nor a calendar (iCalendar)"};
}

struct Tally {
    std::vector<OccasionRecord> to_add;
    int already_there = 0;
};

// The records not yet in the file nor earlier in this import, compared as
// they would be stored.
// An ordered set, so that a large file and a large import cost n log n.
Tally tally(const std::vector<OccasionRecord>& found, const std::vector<OccasionRecord>& present) {
    using Key = std::tuple<std::string, std::string, std::string>;
    auto key_of = [](const OccasionRecord& r) {
        return Key{r.name.str(), r.date.str(), r.occasion.str()};
    };
    std::set<Key> known;
    for (const OccasionRecord& r : present) known.insert(key_of(entered_record(r)));
    Tally t;
    for (const OccasionRecord& f : found) {
        if (!known.insert(key_of(f)).second) {
            ++t.already_there;
            continue;
        }
        t.to_add.push_back(f);
    }
    return t;
}

std::string skipped_summary(const std::vector<std::string>& reasons) {
    std::string text = "skipped " + std::to_string(reasons.size());
    std::vector<std::pair<std::string, int>> counts;
    for (const std::string& reason : reasons) {
        auto it = std::find_if(counts.begin(), counts.end(),
                               [&](const auto& c) { return c.first == reason; });
        if (it == counts.end())
            counts.push_back({reason, 1});
        else
            ++it->second;
    }
    if (counts.size() == 1) return text + ": " + counts[0].first;
    for (std::size_t i = 0; i < counts.size(); ++i)
        text += (i == 0 ? ": " : ", ") + std::to_string(counts[i].second) + " " + counts[i].first;
    return text;
}

}  // namespace

int import_occasions(const CommandLine& command_line) {
    const LocaleText text = LocaleText::of_environment();
    std::vector<OccasionRecord> found;
    std::string report;  // the skipped entries, one line each
    std::vector<std::string> reasons;
    try {
        for (const std::string& name : command_line.files) {
            const std::string shown = name == "-" ? "standard input" : name;
            const ImportBatch batch = occasions_of_file(shown, read_whole(name));
            for (const ImportedOccasion& o : batch.occasions) found.push_back(o.record);
            for (const SkippedEntry& s : batch.skipped) {
                report += text.show(shown) + ":" + std::to_string(s.line) + ": skipped" +
                          (s.who.empty() ? "" : " " + text.show(cp437_from_utf8(s.who))) + ": " +
                          s.reason + "\n";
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
        if (command_line.dry_run) {
            result = tally(found, occasion_records(files));
        } else {
            files.add_records(temporary_file_name, occasion_file_name,
                              [&](const std::vector<OccasionRecord>& present) {
                                  result = tally(found, present);
                                  return result.to_add;
                              });
        }
    } catch (const RunTimeError& error) {
        report_file_error(command_line.dry_run ? "read" : "add to", error);
        return 1;
    }

    // The file is the old one or the new one whole: a signal from here on
    // has nothing to wait for, not even an answer nobody reads.
    end_termination_handling();

    std::string answer = report;
    if (command_line.dry_run)
        for (const OccasionRecord& r : result.to_add)
            answer += format_occasion_line(r, false, text);
    answer += (command_line.dry_run ? "would add " : "added ") +
              std::to_string(result.to_add.size()) + ", already there " +
              std::to_string(result.already_there) + ", " + skipped_summary(reasons) + "\n";
    return write_answer(stdout, answer) ? 0 : 1;
}

}  // namespace tamborix
