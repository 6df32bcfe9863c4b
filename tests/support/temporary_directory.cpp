#include "support/temporary_directory.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace tamborix::test_support {

TemporaryDirectory::TemporaryDirectory() {
    // temp_directory_path() is $TMPDIR when it is set, else /tmp.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tamborix-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a directory " + pattern + ": " +
                                 std::strerror(errno));
    m_path = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    // A test that failed half-way may leave anything, even a directory it
    // made unreadable: what can go, goes.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::vector<std::string> directory_entries(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tamborix::test_support
