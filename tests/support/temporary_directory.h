// A fresh directory of a test's own under $TMPDIR (or /tmp), removed with
// everything in it when the test is done with it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tamborix::test_support {

class TemporaryDirectory {
  public:
    // Throws when no directory can be made there.
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::string& path() const { return m_path; }
    // The path of a file in it.
    std::string file(std::string_view name) const { return m_path + "/" + std::string(name); }

  private:
    std::string m_path;
};

// The names in a directory, sorted, without "." and "..".
std::vector<std::string> directory_entries(const std::string& path = ".");

}  // namespace tamborix::test_support
