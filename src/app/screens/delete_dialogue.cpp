// Deleting occasions: the occasion file is copied to the temporary file
// without the records the user confirms, then the copy replaces it.
#include <vector>

#include "app/occasions/occasion_reader.h"
#include "app/screens/program.h"
#include "app/screens/screen_constants.h"

namespace tamborix {

Screen Program::run_delete_dialogue() {
    using namespace entry_screen;
    using file_number::copy_source;
    using file_number::copy_target;
    auto& s = m_state;
    m_console.print_text("Enter the name of the person you wish to delete from the TAMBORIX");
    m_console.end_line();
    m_console.print_text("file EXACTLY as you previously entered or <<RETURN>> to exit.");
    m_console.end_line();
    print_line_at(delete_heading_row, 1, "-----------NAME-----------");
    m_console.move_cursor(delete_name_row, 1);
    s.delete_name = m_console.enter_line(std::nullopt, LineEnd::StayOnLine);
    if (s.delete_name.empty()) return OccasionEntryScreen{};

    m_files.open_replacement(copy_target, temporary_file_name, occasion_file_name);
    m_files.open_file(copy_source, occasion_file_name, FileMode::Input);
    // A record is offered when its name begins as the typed one does.
    constexpr std::size_t compared_bytes = 3;
    // Records that cannot be offered go across as they are.
    auto offered =
        OccasionReader::named(m_files, copy_source, s.delete_name, compared_bytes, copy_target);
    std::vector<OccasionRecord> removed;
    OccasionRecord record;  // its strings serve every record of the copy
    while (offered.next(record)) {
        m_console.move_cursor(offer_row, 1);
        m_console.print_text("NAME:");
        m_console.print_text(record.name);
        m_console.next_zone();
        m_console.print_text("DATE:");
        m_console.print_text(record.date);
        m_console.next_zone();
        m_console.print_text("OCCASION:");
        m_console.print_text(record.occasion);
        m_console.end_line();
        print_line_at(offer_question_row, 1, "IS THIS THE NAME YOU WISH TO DELETE?");
        for (;;) {
            s.delete_key = m_console.poll_key();
            if (s.delete_key == BasicString("N") || s.delete_key == BasicString("n")) {
                m_files.copy_record(copy_source, copy_target, record);
                break;
            }
            if (s.delete_key == BasicString("Y") || s.delete_key == BasicString("y")) {
                removed.push_back(record);
                break;
            }
            if (s.delete_key.empty()) m_console.wait_for_input();
        }
    }
    m_files.close_file(file_number::occasions);
    m_files.close_file(copy_source);
    m_files.close_file(copy_target);
    // One atomic step instead of deleting the old file and renaming the
    // copy: a failure or a kill at any moment leaves a complete file.
    m_files.replace_file(temporary_file_name, occasion_file_name, removed);
    return StartScreen{};
}

}  // namespace tamborix
