// Termination signals from outside. The handler only records the signal and
// wakes any wait through a pipe; waits on the program's thread then throw
// TerminationRequest so that the normal clean-up runs at the top.
#pragma once

namespace tamborix {

void install_termination_handlers();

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
