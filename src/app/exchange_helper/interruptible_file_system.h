// The file system as the import changes the occasion file through it: a
// check runs before each write, flush and rename, so that a termination
// signal abandons a change not yet made instead of waiting for its end. The
// check throws to abandon; the file table then undoes what it began (cuts
// the file back, puts back what it wrote over, removes its scratch file).
// From the first abandon on nothing is checked, so that undoing, which
// writes and flushes too, is never abandoned itself.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

#include "store/file_system.h"

namespace tamborix {

class InterruptibleFileSystem final : public FileSystem {
  public:
    InterruptibleFileSystem(FileSystem& inner, std::function<void()> check)
        : m_inner(inner), m_check(std::move(check)) {}

    Handle open(const std::string& path, OpenMode mode, unsigned new_file_mode) override {
        return m_inner.open(path, mode, new_file_mode);
    }
    void close(Handle handle) noexcept override { m_inner.close(handle); }
    FileStatus status(Handle handle) override { return m_inner.status(handle); }
    std::optional<FileStatus> status_of(const std::string& path, bool follow_links) override {
        return m_inner.status_of(path, follow_links);
    }
    std::optional<std::string> path_of(Handle handle) override { return m_inner.path_of(handle); }
    bool try_lock(Handle handle, LockKind kind) override { return m_inner.try_lock(handle, kind); }
    void unlock(Handle handle) noexcept override { m_inner.unlock(handle); }
    std::size_t read_at(Handle handle, std::uint64_t offset, char* buffer,
                        std::size_t size) override {
        return m_inner.read_at(handle, offset, buffer, size);
    }
    void write_at(Handle handle, std::uint64_t offset, std::string_view bytes) override {
        check();
        m_inner.write_at(handle, offset, bytes);
    }
    void copy_range(Handle from, std::uint64_t from_offset, std::uint64_t length, Handle to,
                    std::uint64_t to_offset) override {
        // In pieces, a check before each, as a copy by writes would check.
        constexpr std::uint64_t piece = 4 * 1024 * 1024;
        for (std::uint64_t done = 0; done < length; done += piece) {
            check();
            m_inner.copy_range(from, from_offset + done, std::min(piece, length - done), to,
                               to_offset + done);
        }
    }
    void flush(Handle handle) override {
        check();
        m_inner.flush(handle);
    }
    void start_writeback(Handle handle, std::uint64_t offset,
                         std::uint64_t length) noexcept override {
        m_inner.start_writeback(handle, offset, length);
    }
    void cut(Handle handle, std::uint64_t length) override { m_inner.cut(handle, length); }
    void set_mode_and_owner(Handle handle, const FileStatus& like) override {
        m_inner.set_mode_and_owner(handle, like);
    }
    void rename(const std::string& from, const std::string& to) override {
        check();
        m_inner.rename(from, to);
    }
    // Never checked: removing an abandoned new file must not be abandoned.
    void remove(const std::string& path) override { m_inner.remove(path); }
    bool make_symbolic_link(const std::string& path, const std::string& text) override {
        check();
        return m_inner.make_symbolic_link(path, text);
    }
    std::optional<std::string> read_symbolic_link(const std::string& path) override {
        return m_inner.read_symbolic_link(path);
    }
    void flush_directory(const std::string& directory) override {
        m_inner.flush_directory(directory);
    }
    unsigned user() override { return m_inner.user(); }

  private:
    void check() {
        if (m_abandoned) return;
        // Stays set when the check throws.
        m_abandoned = true;
        m_check();
        m_abandoned = false;
    }

    FileSystem& m_inner;
    std::function<void()> m_check;
    bool m_abandoned = false;
};

}  // namespace tamborix
