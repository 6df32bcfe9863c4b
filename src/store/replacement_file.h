// A new file of the program's own beside the file it is written for: made
// by this process and locked from its creation, so that no other copy takes
// it for a leftover; then either committed (made durable and renamed over
// its target) or rolled back (closed and removed), by the destructor when
// nothing else was done.
#pragma once

#include <memory>
#include <string>

#include "store/file_system.h"

namespace tamborix {

class ReplacementFile {
  public:
    // What happens when another copy holds the name for a file of its own.
    enum class WhenTaken {
        UsePrivateName,  // the name with ".<process id>" after it
        GiveUp,          // nothing is created
    };

    // Whatever else is under the name, left over from an earlier run or put
    // there (a hard link, a symbolic link, a FIFO), is removed first, never
    // opened for writing. Nothing when given up.
    static std::unique_ptr<ReplacementFile> create(FileSystem& file_system, std::string path,
                                                   unsigned mode, WhenTaken when_taken);
    ~ReplacementFile() { roll_back(); }
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    const std::string& path() const { return m_path; }
    FileSystem::Handle handle() const { return m_handle; }

    // The file and its name survive a power cut from here on.
    void make_durable();
    // Makes the file durable and renames it over `target_path` in one step;
    // every name change made in the directory before it is durable first,
    // and the new name after it. Then the file is closed.
    void commit(const std::string& target_path);
    // Closes the file and removes it, if it is still the one of its name.
    void roll_back() noexcept;
    // Closes the file and leaves it under its name.
    void keep() noexcept;

  private:
    ReplacementFile(FileSystem& file_system, std::string path, FileSystem::Handle handle)
        : m_file_system(file_system), m_path(std::move(path)), m_handle(handle) {}

    FileSystem& m_file_system;
    std::string m_path;
    FileSystem::Handle m_handle;
};

// Removes what the path names unless it is a file of its own another copy
// is writing (a regular file it holds locked) or an append record; false
// in that case.
bool take_away_leftover(FileSystem& file_system, const std::string& path);

// Whether the open file is still the one the path names.
bool still_named(FileSystem& file_system, FileSystem::Handle handle, const std::string& path);

std::string directory_of(const std::string& path);
std::string in_directory(const std::string& directory, const std::string& name);

// An open file that is closed, and so unlocked, when it goes.
class OwnedHandle {
  public:
    OwnedHandle(FileSystem& file_system, FileSystem::Handle handle)
        : m_file_system(&file_system), m_handle(handle) {}
    OwnedHandle(OwnedHandle&& other) noexcept
        : m_file_system(other.m_file_system), m_handle(other.release()) {}
    OwnedHandle& operator=(OwnedHandle&&) = delete;
    ~OwnedHandle() {
        if (m_handle >= 0) m_file_system->close(m_handle);
    }
    FileSystem::Handle get() const { return m_handle; }
    FileSystem::Handle release() {
        const FileSystem::Handle handle = m_handle;
        m_handle = -1;
        return handle;
    }

  private:
    FileSystem* m_file_system;
    FileSystem::Handle m_handle;
};

// A lock held on an open file until it goes.
class HeldLock {
  public:
    HeldLock(FileSystem& file_system, FileSystem::Handle handle)
        : m_file_system(file_system), m_handle(handle) {}
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    ~HeldLock() { m_file_system.unlock(m_handle); }
    // The lock now held on another open file.
    void move_to(FileSystem::Handle handle) { m_handle = handle; }

  private:
    FileSystem& m_file_system;
    FileSystem::Handle m_handle;
};

}  // namespace tamborix
