// How the program leaves the running screens. Each is thrown on the program's
// thread and caught at its top, where the end sequence runs once.
#pragma once

#include <exception>

namespace tamborix {

// The normal end: Escape in the main menu, the count-up reaching its end, or
// the break key.
class ProgramEnd : public std::exception {
  public:
    const char* what() const noexcept override { return "program end"; }
};

// A termination signal from outside (SIGTERM, SIGHUP, SIGINT).
class TerminationRequest : public std::exception {
  public:
    explicit TerminationRequest(int signal_number) : m_signal(signal_number) {}
    int signal_number() const { return m_signal; }
    const char* what() const noexcept override { return "termination signal"; }

  private:
    int m_signal;
};

}  // namespace tamborix
