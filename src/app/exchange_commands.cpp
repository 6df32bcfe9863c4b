/*
 * Runs the exchange commands: an import is handed on to import_occasions, and any other command
 * exports. The export goes through the occasion file twice, first to find damage while nothing is
 * written, then to write its events between the calendar's header and footer. Failed output or a
 * run-time error gives status 1.
 */
#include "app/exchange_commands.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "app/command_answers.h"
#include "app/import_command.h"
#include "app/locale_text.h"
#include "app/occasion_list.h"
#include "app/program.h"
#include "exchange/calendar_writer.h"
#include "store/file_table.h"

namespace tamborix {

int export_calendar() {
    const LocaleText text = LocaleText::of_environment();
    CalendarWriter writer(std::time(nullptr));
    AnswerOutput answer(stdout);
    try {
        FileTable files(FileTable::large_block_size);
        // A damaged file is found before a line is written, so that it gives
        // its one line on standard error and no calendar.
        read_occasion_file(files, [](const OccasionRecord&) {});

        if (!answer.write(CalendarWriter::header())) return 1;
        // A missing occasion file is no error: the calendar then consists of its header and
        // footer.
        if (files.file_exists(occasion_file_name)) {
            files.open_file(1, occasion_file_name, FileMode::Input);
            OccasionRecord record;
            std::string event;
            while (!files.at_end_of_file(1)) {
                files.read_record_into(1, record);
                // The string is reused for its storage and emptied so that it holds one record's
                // event at a time.
                event.clear();
                if (writer.append_event(record, event)) {
                    if (!answer.write(event)) return 1;
                    continue;
                }
                // A record left out is named on standard error, apart from the calendar on
                // standard output, and does not change the exit status.
                std::fprintf(stderr,
                             "tamborix: --export-ics: left out %s: its date '%s' is no day of the "
                             "calendar\n",
                             text.show(record.name.bytes()).c_str(),
                             text.show(record.date.bytes()).c_str());
            }
            files.close_all_files();
        }
    } catch (const RunTimeError& error) {
        report_file_error("export", error);
        return 1;
    }
    // finish is reached only once the footer is written, and status 0 needs both to succeed.
    return answer.write(CalendarWriter::footer()) && answer.finish() ? 0 : 1;
}

int run_exchange_command(const CommandLine& command_line) {
    if (command_line.command == Command::Import) return import_occasions(command_line);
    return export_calendar();
}

}  // namespace tamborix
