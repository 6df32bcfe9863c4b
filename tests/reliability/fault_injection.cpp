/*
 * Makes file-system faults through Linux system calls. Each class applies its fault in the
 * constructor, records in a flag whether that worked, and undoes it in the destructor only if it
 * did. A refused system call is not thrown, so ask mounted() or set() before relying on the fault.
 */
#include "reliability/fault_injection.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace tamborix::reliability {

TmpfsMount::TmpfsMount(std::string directory, const std::string& options)
    : m_directory(std::move(directory)) {
    m_mounted = ::mount("tmpfs", m_directory.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

TmpfsMount::~TmpfsMount() {
    // Detaching works even while files on the mount are still open, where a plain unmount would
    // fail as busy.
    if (m_mounted) ::umount2(m_directory.c_str(), MNT_DETACH);
}

ReadOnlyView::ReadOnlyView(const std::string& source, std::string target)
    : m_target(std::move(target)) {
    if (::mount(source.c_str(), m_target.c_str(), nullptr, MS_BIND, nullptr) != 0) return;
    m_mounted = true;
    // A bind mount takes the read-only flag only when remounted.
    if (::mount(nullptr, m_target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
        0) {
        ::umount2(m_target.c_str(), MNT_DETACH);
        // Already unmounted here, so the destructor must not try again.
        m_mounted = false;
    }
}

ReadOnlyView::~ReadOnlyView() {
    if (m_mounted) ::umount2(m_target.c_str(), MNT_DETACH);
}

namespace {

bool change_immutable(const std::string& path, bool on) {
    // Read-only, because an immutable file cannot be opened for writing, not even to clear its
    // flag.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    // Setting replaces the whole set of flags, so the current ones are read first and kept.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

}  // namespace

ImmutableFile::ImmutableFile(std::string path) : m_path(std::move(path)) {
    m_set = change_immutable(m_path, true);
}

ImmutableFile::~ImmutableFile() {
    if (m_set) change_immutable(m_path, false);
}

void fill_file_system(const std::string& filler_path) {
    const int fd = ::open(filler_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::vector<char> block(4096, 'f');
    // Whole blocks first, then single bytes into the last partial block.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}

}  // namespace tamborix::reliability
