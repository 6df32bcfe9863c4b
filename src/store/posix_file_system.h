// The file system of the running process, through POSIX calls. Failures
// carry the run-time error number of their errno.
#pragma once

#include "store/file_system.h"

namespace tamborix {

// Implements the file system interface directly on descriptors and paths, so a handle is a plain
// descriptor that the caller must close. Reads and writes carry their own offsets and leave no
// shared file position to keep in step.
class PosixFileSystem final : public FileSystem {
  public:
    Handle open(const std::string& path, OpenMode mode, unsigned new_file_mode = 0666) override;
    void close(Handle handle) noexcept override;
    FileStatus status(Handle handle) override;
    std::optional<FileStatus> status_of(const std::string& path, bool follow_links) override;
    std::optional<std::string> path_of(Handle handle) override;
    // Does not wait: false means a conflicting lock is held elsewhere. Where the file system has
    // no locks it returns true, so true does not prove exclusion.
    bool try_lock(Handle handle, LockKind kind) override;
    void unlock(Handle handle) noexcept override;
    // Short reads are continued, so fewer bytes than size means the end of the file was reached.
    std::size_t read_at(Handle handle, std::uint64_t offset, char* buffer,
                        std::size_t size) override;
    void write_at(Handle handle, std::uint64_t offset, std::string_view bytes) override;
    void copy_range(Handle from, std::uint64_t from_offset, std::uint64_t length, Handle to,
                    std::uint64_t to_offset) override;
    void flush(Handle handle) override;
    // Only starts the writing; flush is still needed before the bytes can be relied on to be on
    // disk.
    void start_writeback(Handle handle, std::uint64_t offset,
                         std::uint64_t length) noexcept override;
    void cut(Handle handle, std::uint64_t length) override;
    void set_mode_and_owner(Handle handle, const FileStatus& like) override;
    void rename(const std::string& from, const std::string& to) override;
    void remove(const std::string& path) override;
    bool make_symbolic_link(const std::string& path, const std::string& text) override;
    std::optional<std::string> read_symbolic_link(const std::string& path) override;
    void flush_directory(const std::string& directory) override;
    unsigned user() override;
};

// One for the whole process: it holds no state of its own.
PosixFileSystem& posix_file_system();

}  // namespace tamborix
