// The calls the numbered files make on the file system. The interface is
// narrow so that a test can stand in a file system of its own: one that
// loses what a power cut would lose, or fails on demand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace tamborix {

// A call that failed: the run-time error number of its cause, and the cause
// in words for the user.
class FileFailure : public std::exception {
  public:
    FileFailure(int number, std::string reason) : m_number(number), m_reason(std::move(reason)) {}
    int number() const { return m_number; }
    const std::string& reason() const { return m_reason; }
    const char* what() const noexcept override { return m_reason.c_str(); }

  private:
    int m_number;
    std::string m_reason;
};

enum class FileType { Regular, Directory, SymbolicLink, Other };

struct FileStatus {
    FileType type = FileType::Regular;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    unsigned mode = 0644;  // the permission bits
    unsigned owner = 0;
    unsigned group = 0;
    friend bool operator==(const FileStatus&, const FileStatus&) = default;
};

inline bool same_file(const FileStatus& a, const FileStatus& b) {
    return a.device == b.device && a.inode == b.inode;
}

enum class OpenMode {
    Read,             // an existing file
    ReadWrite,        // an existing file
    ReadWriteCreate,  // created empty when missing, never through a symbolic link
    CreateNew,        // a new file of the mode given; fails when the name exists
};

enum class LockKind { Shared, Exclusive };

// Every call but close and unlock throws FileFailure when it fails.
class FileSystem {
  public:
    using Handle = int;

    virtual ~FileSystem() = default;

    // Follows symbolic links, as the kernel does with its protections, but
    // never creates a file through one: a link to nothing is refused with
    // error 75 by ReadWriteCreate, and CreateNew never follows a link. Never
    // waits for the other end of a FIFO or for a device.
    virtual Handle open(const std::string& path, OpenMode mode, unsigned new_file_mode = 0666) = 0;
    virtual void close(Handle handle) noexcept = 0;
    virtual FileStatus status(Handle handle) = 0;
    // What the path names, links followed or not; nothing when it is missing.
    virtual std::optional<FileStatus> status_of(const std::string& path, bool follow_links) = 0;
    // Where the open file lies, as the kernel found it when it followed the
    // links on the way: an absolute path; nothing when the kernel cannot
    // tell. The file may have been renamed or removed since.
    virtual std::optional<std::string> path_of(Handle handle) = 0;

    // False at once when another open file holds a lock in the way.
    virtual bool try_lock(Handle handle, LockKind kind) = 0;
    virtual void unlock(Handle handle) noexcept = 0;

    // Up to size bytes; fewer only at the end of the file.
    virtual std::size_t read_at(Handle handle, std::uint64_t offset, char* buffer,
                                std::size_t size) = 0;
    // All the bytes, or a failure.
    virtual void write_at(Handle handle, std::uint64_t offset, std::string_view bytes) = 0;
    // Copies `length` bytes, which the source must hold, from one file to
    // another; by reading and writing unless the file system can do better.
    virtual void copy_range(Handle from, std::uint64_t from_offset, std::uint64_t length, Handle to,
                            std::uint64_t to_offset);
    // Makes the file's bytes and length durable.
    virtual void flush(Handle handle) = 0;
    // Lets the bytes written in the range start on their way to the disk,
    // so that a later flush has less to wait for. Promises nothing.
    virtual void start_writeback(Handle handle, std::uint64_t offset,
                                 std::uint64_t length) noexcept = 0;
    virtual void cut(Handle handle, std::uint64_t length) = 0;
    // Gives the file the permission bits, and the owner and group where the
    // process may, of the status.
    virtual void set_mode_and_owner(Handle handle, const FileStatus& like) = 0;

    // Replaces what `to` names, at once.
    virtual void rename(const std::string& from, const std::string& to) = 0;
    virtual void remove(const std::string& path) = 0;
    // A new symbolic link holding `text`, never followed; false when the
    // name is taken or the file system keeps no links. Its name is durable
    // once its directory is flushed, and the text with it.
    virtual bool make_symbolic_link(const std::string& path, const std::string& text) = 0;
    // The text of the symbolic link the path names; nothing when it names
    // no link.
    virtual std::optional<std::string> read_symbolic_link(const std::string& path) = 0;
    // Makes the names in the directory durable.
    virtual void flush_directory(const std::string& directory) = 0;
    // The user the process acts as, as owners are given in FileStatus.
    virtual unsigned user() = 0;
};

}  // namespace tamborix
