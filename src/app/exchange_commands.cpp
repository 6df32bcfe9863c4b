#include "app/exchange_commands.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "app/command_answers.h"
#include "app/locale_text.h"
#include "app/occasion_list.h"
#include "app/upcoming.h"
#include "exchange/calendar_writer.h"
#include "runtime/system_date.h"

namespace tamborix {

int list_upcoming(const CommandLine& command_line) {
    int days = default_upcoming_days;
    if (command_line.argument) {
        const auto typed = parse_days(*command_line.argument);
        if (!typed) {
            std::fprintf(stderr, "tamborix: --upcoming: '%s' is no number of days; give 1 to %d\n",
                         command_line.argument->c_str(), most_upcoming_days);
            return usage_status;
        }
        days = *typed;
    }
    const auto today = calendar_date_of(system_date_string().bytes());
    if (!today) {
        std::fputs("tamborix: --upcoming: the system date cannot be read\n", stderr);
        return 1;
    }
    std::string lines;
    try {
        FileTable files(FileTable::large_block_size);
        lines = upcoming_list(files, *today, days, LocaleText::of_environment());
    } catch (const RunTimeError& error) {
        report_file_error("list", error);
        return 1;
    }
    return write_answer(stdout, lines) ? 0 : 1;
}

int export_calendar() {
    std::vector<OccasionRecord> records;
    try {
        FileTable files(FileTable::large_block_size);
        read_occasion_file(files, [&](const OccasionRecord& record) { records.push_back(record); });
    } catch (const RunTimeError& error) {
        report_file_error("export", error);
        return 1;
    }
    const ExportedCalendar calendar = calendar_of(records, std::time(nullptr));
    const LocaleText text = LocaleText::of_environment();
    for (const std::size_t i : calendar.left_out) {
        std::fprintf(
            stderr,
            "tamborix: --export-ics: left out %s: its date '%s' is no day of the calendar\n",
            text.show(records[i].name.bytes()).c_str(), text.show(records[i].date.bytes()).c_str());
    }
    return write_answer(stdout, calendar.text) ? 0 : 1;
}

}  // namespace tamborix
