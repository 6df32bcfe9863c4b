// A file that is not what it claims to be: where and why.
#pragma once

#include <stdexcept>
#include <string>

namespace tamborix {

class FormatError : public std::runtime_error {
  public:
    // line 0: the file as a whole.
    FormatError(int line, const std::string& what) : std::runtime_error(what), m_line(line) {}
    int line() const { return m_line; }

  private:
    int m_line;
};

}  // namespace tamborix
