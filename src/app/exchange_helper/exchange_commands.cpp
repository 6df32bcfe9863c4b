#include "app/exchange_helper/exchange_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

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
constexpr std::size_t calendar_block = 1024 * 1024;
// Few records are shorter: the file's length over it sizes the count of
// copies, which stays exact for any number of records.
constexpr std::size_t shortest_line = 8;

}  // namespace

int export_calendar() {
    const LocaleText text = LocaleText::of_environment();
    AnswerOutput answer(stdout);
    // A calendar is large: on a pipe, a larger pipe takes each block in one
    // write and wakes its reader less often. Where it cannot grow, the
    // blocks go as they would.
    (void)::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, static_cast<int>(calendar_block));
    try {
        FileTable files(FileTable::large_block_size);
        std::string block = CalendarWriter::header();
        if (!files.file_exists(occasion_file_name)) {
            block += CalendarWriter::footer();
            return answer.write(block) && answer.finish() ? 0 : 1;
        }
        // Every record is gone through twice: noted, then written. A damaged
        // file is found on the first time through, before a line is written,
        // so that it gives its one line on standard error and no calendar.
        const auto each_record = [&files](const PresentRecords::WrittenLine& written,
                                          const PresentRecords::ReadRecord& read) {
            files.open_file(1, occasion_file_name, FileMode::Input);
            files.each_record(1, written, read);
            files.close_all_files();
        };
        std::error_code unknown;
        const std::uintmax_t size = std::filesystem::file_size(occasion_file_name.str(), unknown);
        CalendarWriter writer(std::time(nullptr),
                              unknown ? 0 : static_cast<std::size_t>(size / shortest_line));
        each_record([&](const WrittenRecord& record) { writer.note_event(record); },
                    [&](const OccasionRecord& record) { writer.note_event(record); });

        block.reserve(2 * calendar_block);
        bool written = true;
        const auto hand_on = [&] {
            if (block.size() < calendar_block) return;
            written = answer.write(block);
            block.clear();
        };
        const auto left_out = [&](std::string_view name, std::string_view date) {
            report_left_out("--export-ics", text, name, date);
        };
        each_record(
            // Once a write has failed, the rest is passed over.
            [&](const WrittenRecord& record) {
                if (!written) return;
                if (!writer.append_event(record, block)) left_out(record.name, record.date);
                hand_on();
            },
            [&](const OccasionRecord& record) {
                if (!written) return;
                if (!writer.append_event(record, block))
                    left_out(record.name.bytes(), record.date.bytes());
                hand_on();
            });
        if (!written) return 1;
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
