#include "app/exchange_helper/exchange_commands.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "app/commands/command_answers.h"
#include "app/commands/locale_text.h"
#include "app/commands/occasion_list.h"
#include "app/exchange_helper/import_command.h"
#include "app/occasions/occasion_files.h"
#include "exchange/calendar_writer.h"
#include "store/file_table.h"

namespace tamborix {

namespace {

// The calendar is handed on in blocks of about this size.
constexpr std::size_t calendar_block = 64 * 1024;

}  // namespace

int export_calendar() {
    const LocaleText text = LocaleText::of_environment();
    CalendarWriter writer(std::time(nullptr));
    AnswerOutput answer(stdout);
    try {
        FileTable files(FileTable::large_block_size);
        // A damaged file is found before a line is written, so that it gives
        // its one line on standard error and no calendar: the store's scan
        // passes over the lines in the written form, and only the others are
        // read field by field.
        read_occasion_records(
            files,
            [](FileTable& table, int number) { table.pass_records_outside_months(number, 0); },
            [](const OccasionRecord&) {});

        std::string block = CalendarWriter::header();
        block.reserve(2 * calendar_block);
        if (files.file_exists(occasion_file_name)) {
            files.open_file(1, occasion_file_name, FileMode::Input);
            OccasionRecord record;  // its strings serve every record
            while (!files.at_end_of_file(1)) {
                files.read_record_into(1, record);
                if (!writer.append_event(record, block))
                    std::fprintf(stderr,
                                 "tamborix: --export-ics: left out %s: its date '%s' is no day of "
                                 "the calendar\n",
                                 text.show(record.name.bytes()).c_str(),
                                 text.show(record.date.bytes()).c_str());
                if (block.size() >= calendar_block) {
                    if (!answer.write(block)) return 1;
                    block.clear();
                }
            }
            files.close_all_files();
        }
        block += CalendarWriter::footer();
        return answer.write(block) && answer.finish() ? 0 : 1;
    } catch (const RunTimeError& error) {
        report_file_error("export", error);
        return 1;
    }
}

int run_exchange_command(const CommandLine& command_line) {
    if (command_line.command == Command::Import) return import_occasions(command_line);
    return export_calendar();
}

}  // namespace tamborix
