// The program's signals from outside, all handled here. Every handler only
// records its signal and writes a byte to one wake-up pipe, so that any wait
// (the terminal's key wait, the wait for a lock) wakes at once.
//
// Termination signals: waits on the program's thread then throw
// TerminationRequest so that the normal clean-up runs at the top.
// Terminal signals (a resize, a stop request, a continue after a stop): the
// terminal adapter watches them while it holds the terminal and takes them
// as events.
#pragma once

namespace tamborix {

// Whether a signal ignored when the process started (under nohup, in a
// background job) is handled all the same, or stays ignored.
enum class InheritedIgnore { Override, Keep };
void install_termination_handlers(InheritedIgnore inherited = InheritedIgnore::Override);

// A full disk or a file-size limit surfaces as a write error, and a vanished
// terminal as an error on the terminal, not as a killing signal: SIGXFSZ and
// SIGPIPE are ignored from here on.
void ignore_write_signals();

// Once nothing is left to clean up: the signals end the process at once
// again, and one that has arrived meanwhile ends it now.
void end_termination_handling();

// 0 while no signal has arrived.
int pending_termination_signal();

// Read end of the wake-up pipe: readable once a signal has arrived since the
// last take_terminal_signals(). -1 before any signal is handled.
int signal_wake_fd();

// Ends the process by the signal's default action (its status, a core dump
// where that is the default), once everything has been handed back.
[[noreturn]] void end_by_signal(int signal_number);

// Throws TerminationRequest when a signal has arrived.
void throw_if_termination_requested();

// For tests: behave as if the signal had arrived.
void request_termination(int signal_number);

// What arrived of SIGWINCH, SIGTSTP and SIGCONT since the last look.
struct TerminalSignals {
    bool resized = false;
    bool stop = false;
    bool resumed = false;
    bool any() const { return resized || stop || resumed; }
};

// From here until unwatch_terminal_signals(), the three signals are taken as
// events instead of their own actions (a SIGTSTP no longer stops the process
// by itself); unwatching puts back the actions found.
void watch_terminal_signals();
void unwatch_terminal_signals();
// Empties the wake-up pipe, then tells what arrived; a termination that
// arrived stays pending (pending_termination_signal()).
TerminalSignals take_terminal_signals();

}  // namespace tamborix
