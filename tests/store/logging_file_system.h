// The process's file system, with a log of the calls that decide what a
// power cut would keep: writes, flushes, renames, directory flushes; and of
// the writebacks started, each with how much of its file was written then.
// It can also stand for a system that cannot tell where an open file lies.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_system.h"
#include "store/posix_file_system.h"

namespace tamborix::test {

class LoggingFileSystem final : public FileSystem {
  public:
    struct Writeback {
        std::string path;
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
        std::uint64_t written = 0;  // the end of the file's bytes written by then
    };

    Handle open(const std::string& path, OpenMode mode, unsigned new_file_mode) override {
        const Handle h = m_real.open(path, mode, new_file_mode);
        m_paths[h] = path;
        m_written[h] = 0;
        return h;
    }
    void close(Handle h) noexcept override { m_real.close(h); }
    FileStatus status(Handle h) override { return m_real.status(h); }
    std::optional<FileStatus> status_of(const std::string& path, bool follow) override {
        return m_real.status_of(path, follow);
    }
    std::optional<std::string> path_of(Handle h) override {
        if (!tells_paths) return std::nullopt;
        return m_real.path_of(h);
    }
    bool try_lock(Handle h, LockKind kind) override { return m_real.try_lock(h, kind); }
    void unlock(Handle h) noexcept override { m_real.unlock(h); }
    std::size_t read_at(Handle h, std::uint64_t at, char* buffer, std::size_t size) override {
        const std::size_t got = m_real.read_at(h, at, buffer, size);
        bytes_read[m_paths[h]] += got;
        return got;
    }
    void write_at(Handle h, std::uint64_t at, std::string_view bytes) override {
        m_real.write_at(h, at, bytes);
        log.push_back("write " + m_paths[h]);
        m_written[h] = std::max(m_written[h], at + bytes.size());
    }
    void flush(Handle h) override {
        m_real.flush(h);
        log.push_back("flush " + m_paths[h]);
    }
    void start_writeback(Handle h, std::uint64_t at, std::uint64_t length) noexcept override {
        m_real.start_writeback(h, at, length);
        log.push_back("writeback " + m_paths[h]);
        writebacks.push_back({m_paths[h], at, length, m_written[h]});
    }
    void cut(Handle h, std::uint64_t length) override { m_real.cut(h, length); }
    void set_mode_and_owner(Handle h, const FileStatus& like) override {
        m_real.set_mode_and_owner(h, like);
    }
    void rename(const std::string& from, const std::string& to) override {
        m_real.rename(from, to);
        log.push_back("rename " + from + " " + to);
    }
    void remove(const std::string& path) override { m_real.remove(path); }
    bool make_symbolic_link(const std::string& path, const std::string& text) override {
        log.push_back("link " + path);
        return m_real.make_symbolic_link(path, text);
    }
    std::optional<std::string> read_symbolic_link(const std::string& path) override {
        return m_real.read_symbolic_link(path);
    }
    void flush_directory(const std::string& directory) override {
        m_real.flush_directory(directory);
        log.push_back("flush directory " + directory);
    }
    unsigned user() override { return m_real.user(); }

    std::vector<std::string> log;
    std::vector<Writeback> writebacks;
    std::map<std::string, std::uint64_t> bytes_read;  // by the path opened
    bool tells_paths = true;                          // false: as on a system without /proc

  private:
    PosixFileSystem m_real;
    std::map<Handle, std::string> m_paths;
    std::map<Handle, std::uint64_t> m_written;
};

}  // namespace tamborix::test
