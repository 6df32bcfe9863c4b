// The commands that answer on standard output and never touch the terminal
// or the sound: help, version, the month's list, the look ahead, a usage
// error; the exchange commands through the runner they are given.
#pragma once

#include <signal.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "app/commands/command_line.h"
#include "runtime/run_time_error.h"

namespace tamborix {

// Runs --import and --export-ics and returns their exit status.
using ExchangeRunner = std::function<int(const CommandLine&)>;

// Runs the command and returns the exit status: 0 when the answer was
// written, 1 when it could not be (said on standard error), 2 for wrong
// arguments.
int answer_without_terminal(const CommandLine& command_line, const ExchangeRunner& run_exchange);

// An answer on standard output, written in parts and flushed at its end.
// While it is written, a closed pipe ends the process quietly by SIGPIPE, as
// it ends any filter whose reader has gone, whatever disposition the process
// was started with; a file-size limit is a write error (EFBIG), not a
// killing signal. Both are as they were again once it is finished.
class AnswerOutput {
  public:
    explicit AnswerOutput(std::FILE* out);
    ~AnswerOutput();
    AnswerOutput(const AnswerOutput&) = delete;
    AnswerOutput& operator=(const AnswerOutput&) = delete;

    // False once a write has failed; the failure is said on standard error
    // once, and nothing more is written.
    bool write(std::string_view text);
    // Writes what is held back and flushes it; false as write.
    bool finish();

  private:
    bool write_held();
    bool write_out(std::string_view text);

    std::FILE* m_out;
    std::string m_held;
    bool m_failed = false;
    struct sigaction m_pipe_action {};
    struct sigaction m_size_action {};
    sigset_t m_mask{};
};

// The whole text as one answer.
bool write_answer(std::FILE* out, std::string_view text);

// One line on standard error: what could not be done ("list") to the
// occasion file, the error's report and its meaning.
void report_file_error(const char* doing, const RunTimeError& error);

class LocaleText;

// One line on standard error for a record that the answer of `option`
// ("--upcoming") leaves out, as its date names no day of the calendar.
void report_left_out(const char* option, const LocaleText& text, std::string_view name,
                     std::string_view date);

// The exit status of wrong arguments.
inline constexpr int usage_status = 2;

}  // namespace tamborix
