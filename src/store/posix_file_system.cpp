#include "store/posix_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "runtime/run_time_error.h"
#include "store/os_error.h"

namespace tamborix {

namespace {

[[noreturn]] void fail(int errno_value, FileOperation operation) {
    throw FileFailure(error_number_for(errno_value, operation), std::strerror(errno_value));
}

FileStatus status_from(const struct stat& st) {
    FileType type = FileType::Other;
    if (S_ISREG(st.st_mode)) type = FileType::Regular;
    if (S_ISDIR(st.st_mode)) type = FileType::Directory;
    if (S_ISLNK(st.st_mode)) type = FileType::SymbolicLink;
    return {type,
            static_cast<std::uint64_t>(st.st_dev),
            static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::uint64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            static_cast<unsigned>(st.st_mode & 07777),
            static_cast<unsigned>(st.st_uid),
            static_cast<unsigned>(st.st_gid)};
}

// The text of the link the path names, however long; nothing, errno
// telling why, when readlink fails.
std::optional<std::string> link_text(const std::string& path) {
    std::vector<char> text(256);
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
        if (n < 0) return std::nullopt;
        if (static_cast<std::size_t>(n) < text.size())
            return std::string(text.data(), static_cast<std::size_t>(n));
        text.resize(text.size() * 2);
    }
}

int open_retrying(const std::string& path, int flags, unsigned mode) {
    int fd;
    do fd = ::open(path.c_str(), flags, static_cast<mode_t>(mode));
    while (fd < 0 && errno == EINTR);
    return fd;
}

// The file of that name, links followed, or a new one. O_CREAT alone would
// create the file a link to nothing points at, wherever that is; with
// O_EXCL the kernel never follows a final link, so the name is opened as it
// is and created only where it names nothing at all.
int open_or_create(const std::string& path, int flags, unsigned mode) {
    constexpr int attempts = 8;  // a file that keeps coming and going
    for (int attempt = 0; attempt < attempts; ++attempt) {
        int fd = open_retrying(path, flags, mode);
        if (fd >= 0 || errno != ENOENT) {
            if (fd < 0) fail(errno, FileOperation::Create);
            return fd;
        }
        fd = open_retrying(path, flags | O_CREAT | O_EXCL, mode);
        if (fd >= 0 || errno != EEXIST) {
            if (fd < 0) fail(errno, FileOperation::Create);
            return fd;
        }
        // The name is there but leads nowhere: a link to nothing, unless a
        // file came under it in between.
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
            ::stat(path.c_str(), &st) != 0 && errno == ENOENT)
            throw FileFailure(error::access_denied, "a symbolic link to nothing");
    }
    throw FileFailure(error::access_denied, "it keeps changing while it is opened");
}

}  // namespace

FileSystem::Handle PosixFileSystem::open(const std::string& path, OpenMode mode,
                                         unsigned new_file_mode) {
    // O_NONBLOCK: a FIFO or a device under the name must not hang the open;
    // the table refuses anything but a regular file once it is open.
    int flags = O_CLOEXEC | O_NONBLOCK;
    FileOperation operation = FileOperation::Create;
    switch (mode) {
        case OpenMode::Read:
            flags |= O_RDONLY;
            operation = FileOperation::OpenExisting;
            break;
        case OpenMode::ReadWrite:
            flags |= O_RDWR;
            operation = FileOperation::OpenExisting;
            break;
        case OpenMode::ReadWriteCreate:
            flags |= O_RDWR;
            break;
        case OpenMode::CreateNew:
            flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
            break;
    }
    if (mode == OpenMode::ReadWriteCreate) return open_or_create(path, flags, new_file_mode);
    const int fd = open_retrying(path, flags, new_file_mode);
    if (fd < 0) fail(errno, operation);
    return fd;
}

void PosixFileSystem::close(Handle handle) noexcept {
    ::close(handle);
}

FileStatus PosixFileSystem::status(Handle handle) {
    struct stat st {};
    if (::fstat(handle, &st) != 0) fail(errno, FileOperation::Read);
    return status_from(st);
}

std::optional<FileStatus> PosixFileSystem::status_of(const std::string& path, bool follow_links) {
    struct stat st {};
    const int result = follow_links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (result == 0) return status_from(st);
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    fail(errno, FileOperation::Read);
}

std::optional<std::string> PosixFileSystem::path_of(Handle handle) {
    // The kernel's own record of the open file; without /proc there is none.
    const auto path = link_text("/proc/self/fd/" + std::to_string(handle));
    if (!path || !path->starts_with('/')) return std::nullopt;  // no file of a directory
    return path;
}

bool PosixFileSystem::try_lock(Handle handle, LockKind kind) {
    const int operation = (kind == LockKind::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    for (;;) {
        if (::flock(handle, operation) == 0) return true;
        if (errno == EWOULDBLOCK) return false;
        // A file system without locks still serves one copy of the program.
        if (errno != EINTR) return true;
    }
}

void PosixFileSystem::unlock(Handle handle) noexcept {
    while (::flock(handle, LOCK_UN) != 0 && errno == EINTR) {
    }
}

std::size_t PosixFileSystem::read_at(Handle handle, std::uint64_t offset, char* buffer,
                                     std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n =
            ::pread(handle, buffer + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno, FileOperation::Read);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

void PosixFileSystem::write_at(Handle handle, std::uint64_t offset, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(handle, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno, FileOperation::Write);
        }
        if (n == 0) fail(ENOSPC, FileOperation::Write);
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
}

// The kernel copies from page to page, without the bytes passing through
// the process, and each piece starts on its way to the disk while the next
// is copied. A file system that cannot copy so is copied by reading and
// writing.
void PosixFileSystem::copy_range(Handle from, std::uint64_t from_offset, std::uint64_t length,
                                 Handle to, std::uint64_t to_offset) {
    constexpr std::uint64_t piece = 4 * 1024 * 1024;
    std::uint64_t done = 0;
    while (done < length) {
        auto in = static_cast<off_t>(from_offset + done),
             out = static_cast<off_t>(to_offset + done);
        const ssize_t n = ::copy_file_range(
            from, &in, to, &out, static_cast<std::size_t>(std::min(piece, length - done)), 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
                return FileSystem::copy_range(from, from_offset + done, length - done, to,
                                              to_offset + done);
            fail(errno, FileOperation::Write);
        }
        if (n == 0) throw FileFailure(error::system_failure, "it was cut while it was copied");
        start_writeback(to, to_offset + done, static_cast<std::uint64_t>(n));
        done += static_cast<std::uint64_t>(n);
    }
}

void PosixFileSystem::flush(Handle handle) {
    // EINVAL: a file that cannot be flushed, such as a device; nothing to keep.
    if (::fdatasync(handle) != 0 && errno != EINVAL) fail(errno, FileOperation::Write);
}

void PosixFileSystem::start_writeback(Handle handle, std::uint64_t offset,
                                      std::uint64_t length) noexcept {
    // A failure only means the flush does all the work.
    (void)::sync_file_range(handle, static_cast<off_t>(offset), static_cast<off_t>(length),
                            SYNC_FILE_RANGE_WRITE);
}

void PosixFileSystem::cut(Handle handle, std::uint64_t length) {
    int result;
    do result = ::ftruncate(handle, static_cast<off_t>(length));
    while (result != 0 && errno == EINTR);
    if (result != 0) fail(errno, FileOperation::Write);
}

void PosixFileSystem::set_mode_and_owner(Handle handle, const FileStatus& like) {
    // Changing the owner needs a privilege, the group membership; where the
    // process has neither it keeps its own, as a new file would.
    [[maybe_unused]] const int owned = ::fchown(handle, like.owner, like.group);
    if (::fchmod(handle, static_cast<mode_t>(like.mode)) != 0) fail(errno, FileOperation::Write);
}

void PosixFileSystem::rename(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) fail(errno, FileOperation::Rename);
}

void PosixFileSystem::remove(const std::string& path) {
    if (::unlink(path.c_str()) != 0) fail(errno, FileOperation::Delete);
}

bool PosixFileSystem::make_symbolic_link(const std::string& path, const std::string& text) {
    if (::symlink(text.c_str(), path.c_str()) == 0) return true;
    // EPERM and EOPNOTSUPP: a file system without links, such as FAT.
    if (errno == EEXIST || errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS) return false;
    fail(errno, FileOperation::Create);
}

std::optional<std::string> PosixFileSystem::read_symbolic_link(const std::string& path) {
    if (const auto text = link_text(path)) return text;
    if (errno == ENOENT || errno == ENOTDIR || errno == EINVAL) return std::nullopt;
    fail(errno, FileOperation::Read);
}

void PosixFileSystem::flush_directory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail(errno, FileOperation::OpenExisting);
    const int result = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (result != 0 && err != EINVAL) fail(err, FileOperation::Write);
}

unsigned PosixFileSystem::user() {
    return static_cast<unsigned>(::geteuid());
}

PosixFileSystem& posix_file_system() {
    static PosixFileSystem instance;
    return instance;
}

}  // namespace tamborix
