/*
 * Turns a parsed command line into an answer on standard output, complaints on standard error and
 * an exit status. The two list commands check their argument, build the complete text while the
 * files are in use and write it only afterwards, so a failed read leaves no partial list behind.
 * Writing goes through AnswerOutput, which holds small parts back, reports the first failure and
 * changes the process's signal handling for as long as it lives.
 */
#include "app/commands/command_answers.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "app/commands/locale_text.h"
#include "app/commands/occasion_list.h"
#include "app/commands/upcoming.h"
#include "app/occasions/occasion_files.h"
#include "runtime/error_meaning.h"
#include "runtime/run_time_error.h"
#include "runtime/system_date.h"
#include "store/file_table.h"

namespace tamborix {

namespace {

int list_month(const CommandLine& command_line) {
    const std::chrono::year_month_day today = system_date();
    std::chrono::month month = today.month();
    if (command_line.argument) {
        const auto typed = parse_month(*command_line.argument);
        if (!typed) {
            std::fprintf(stderr, "tamborix: --list: '%s' is no month; give 1 to 12\n",
                         shown_in_message(*command_line.argument).c_str());
            return usage_status;
        }
        month = std::chrono::month(static_cast<unsigned>(*typed));
    }
    std::string lines;
    try {
        // The table lives only within the try block, so it is gone before the answer is written,
        // and a slow reader of the output does not prolong its life.
        FileTable files(FileTable::large_block_size);
        lines = month_list(files, month, today, LocaleText::of_environment());
    } catch (const RunTimeError& error) {
        report_file_error("list", error);
        return 1;
    }
    return write_answer(stdout, lines) ? 0 : 1;
}

// The argument is checked before the date, so a wrong number gives status 2 even when the system
// date cannot be read.
int list_upcoming(const CommandLine& command_line) {
    int days = default_upcoming_days;
    if (command_line.argument) {
        const auto typed = parse_days(*command_line.argument);
        if (!typed) {
            std::fprintf(stderr, "tamborix: --upcoming: '%s' is no number of days; give 1 to %d\n",
                         shown_in_message(*command_line.argument).c_str(), most_upcoming_days);
            return usage_status;
        }
        days = *typed;
    }
    const std::chrono::year_month_day today = system_date();
    if (!today.ok()) {
        std::fputs("tamborix: --upcoming: the system date cannot be read\n", stderr);
        return 1;
    }
    std::string lines;
    try {
        FileTable files(FileTable::large_block_size);
        const LocaleText text = LocaleText::of_environment();
        // Called while the list is being built, so these lines reach standard error before the
        // answer does. A record left out does not change the exit status.
        lines = upcoming_list(files, today, days, text, [&](const OccasionRecord& record) {
            report_left_out("--upcoming", text, record.name.bytes(), record.date.bytes());
        });
    } catch (const RunTimeError& error) {
        report_file_error("list", error);
        return 1;
    }
    return write_answer(stdout, lines) ? 0 : 1;
}

}  // namespace

void report_left_out(const char* option, const LocaleText& text, std::string_view name,
                     std::string_view date) {
    std::fprintf(stderr, "tamborix: %s: left out %s: its date '%s' is no day of the calendar\n",
                 option, text.show(name).c_str(), text.show(date).c_str());
}

void report_file_error(const char* doing, const RunTimeError& error) {
    // A damaged file is named by the line that is wrong, which the store's
    // detail gives after the file's name: "cannot read TAMBORIX: line 3 is
    // empty"; the place that found it follows, as on the screens' line.
    const std::string& detail = error.detail();
    if (const auto colon = detail.find(": ");
        error.number() == error::input_past_end && colon != std::string::npos) {
        std::fprintf(stderr, "tamborix: cannot %s %s: %s (%s)\n", doing,
                     occasion_file_name.str().c_str(), detail.substr(colon + 2).c_str(),
                     error_number_and_place(error).c_str());
        return;
    }
    // An error without a meaning also loses the comma before it.
    const std::string meaning(error_meaning(error.number()));
    std::fprintf(stderr, "tamborix: cannot %s %s: %s%s%s\n", doing,
                 occasion_file_name.str().c_str(),
                 error_report_line(error.number(), error.location()).c_str(),
                 meaning.empty() ? "" : ", ", meaning.c_str());
}

namespace {

// Held back up to this before it goes to the stream, so that a long answer
// is written in large blocks.
constexpr std::size_t held_bytes = 64 * 1024;

}  // namespace

AnswerOutput::AnswerOutput(std::FILE* out) : m_out(out) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, &m_pipe_action);
    action.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &action, &m_size_action);
    // The default action alone is not enough: a process started with SIGPIPE blocked would only
    // have the signal pending and carry on.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipe_signal, &m_mask);
}

// Only the signal handling is put back; held text is not written, so finish must be called first.
AnswerOutput::~AnswerOutput() {
    sigprocmask(SIG_SETMASK, &m_mask, nullptr);
    sigaction(SIGXFSZ, &m_size_action, nullptr);
    sigaction(SIGPIPE, &m_pipe_action, nullptr);
}

// True may mean only that the text was held back, so a failure can show up in a later call or in
// finish.
bool AnswerOutput::write(std::string_view text) {
    if (m_failed) return false;
    // A large text with nothing held back goes as it is, not copied first.
    if (m_held.empty() && text.size() >= held_bytes) return write_out(text);
    // Text already held has to go out first, so even a large part is appended to it: 10 bytes held
    // and 65536 new ones leave as one block.
    m_held.append(text);
    return m_held.size() < held_bytes || write_held();
}

// Goes through write_out even with nothing held, so the stream is flushed and its error state
// checked for an empty answer too.
bool AnswerOutput::finish() {
    return !m_failed && write_held();
}

bool AnswerOutput::write_held() {
    const bool written = write_out(m_held);
    m_held.clear();
    return written;
}

// Flushes every block, so that an error in the stream's own buffer shows here and not at exit.
bool AnswerOutput::write_out(std::string_view text) {
    // Cleared so that an old value is not reported as the cause; if none is set, the message says
    // "write error".
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), m_out) == text.size();
    if (std::fflush(m_out) == 0 && written && !std::ferror(m_out)) return true;
    // Kept at once, since the fprintf that follows may change errno.
    const int cause = errno;
    std::fprintf(stderr, "tamborix: cannot write the answer to standard output: %s\n",
                 cause != 0 ? std::strerror(cause) : "write error");
    m_failed = true;
    return false;
}

bool write_answer(std::FILE* out, std::string_view text) {
    AnswerOutput answer(out);
    return answer.write(text) && answer.finish();
}

int answer_without_terminal(const CommandLine& command_line, const ExchangeRunner& run_exchange) {
    if (!command_line.error.empty()) {
        std::fprintf(stderr, "tamborix: %s (try 'tamborix --help')\n",
                     shown_in_message(command_line.error).c_str());
        return usage_status;
    }
    switch (command_line.command) {
        case Command::Help:
            return write_answer(stdout, usage_text()) ? 0 : 1;
        case Command::Version:
            return write_answer(stdout, "tamborix " TAMBORIX_VERSION "\n") ? 0 : 1;
        case Command::List:
            return list_month(command_line);
        case Command::Upcoming:
            return list_upcoming(command_line);
        case Command::ExportCalendar:
        case Command::Import:
            return run_exchange(command_line);
        // Run writes no answer, so nothing is done for it here and the status is 0.
        case Command::Run:
            break;
    }
    return 0;
}

}  // namespace tamborix
