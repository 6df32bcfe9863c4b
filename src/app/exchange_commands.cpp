#include "app/exchange_commands.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "app/command_answers.h"
#include "app/import_command.h"
#include "app/locale_text.h"
#include "app/occasion_list.h"
#include "exchange/calendar_writer.h"

namespace tamborix {

int export_calendar() {
    std::vector<OccasionRecord> records;
    try {
        FileTable files(FileTable::large_block_size);
        records = occasion_records(files);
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

int run_exchange_command(const CommandLine& command_line) {
    if (command_line.command == Command::Import) return import_occasions(command_line);
    return export_calendar();
}

}  // namespace tamborix
