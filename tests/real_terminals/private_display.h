// A private X display on a virtual frame buffer, for one test's terminal
// window alone: nothing else draws over it and keys typed go to it.
#pragma once

#include <memory>
#include <string>

#include "real_terminals/child_process.h"

namespace tamborix::real_terminals {

class PrivateDisplay {
  public:
    // Starts the server on a display number it finds free itself.
    explicit PrivateDisplay(const std::string& log_path);

    bool started() const { return !m_name.empty(); }
    // ":N", or empty when no server could start; then why() says why.
    const std::string& name() const { return m_name; }
    const std::string& why() const { return m_why; }

  private:
    std::unique_ptr<ChildProcess> m_server;
    std::string m_name;
    std::string m_why;
};

}  // namespace tamborix::real_terminals
