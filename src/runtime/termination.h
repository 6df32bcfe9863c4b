// Termination signals from outside. The handler only records the signal and
// wakes any wait through a pipe; waits on the program's thread then throw
// TerminationRequest so that the normal clean-up runs at the top.
#pragma once

namespace tamborix {

// Whether a signal ignored when the process started (under nohup, in a
// background job) is handled all the same, or stays ignored.
enum class InheritedIgnore { Override, Keep };
void install_termination_handlers(InheritedIgnore inherited = InheritedIgnore::Override);

// Once nothing is left to clean up: the signals end the process at once
// again, and one that has arrived meanwhile ends it now.
void end_termination_handling();

// 0 while no signal has arrived.
int pending_termination_signal();

// Read end of the wake-up pipe: readable once a signal has arrived. -1 before
// install_termination_handlers().
int termination_wake_fd();

// Ends the process by the signal's default action (its status, a core dump
// where that is the default), once everything has been handed back.
[[noreturn]] void end_by_signal(int signal_number);

// Throws TerminationRequest when a signal has arrived.
void throw_if_termination_requested();

// For tests: behave as if the signal had arrived.
void request_termination(int signal_number);

}  // namespace tamborix
