#include "support/temporary_directory.h"

#include <stdlib.h>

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

}  // namespace tamborix::test_support
