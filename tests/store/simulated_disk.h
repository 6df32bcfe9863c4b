// A file system in memory that keeps, like a page cache, what was written
// but not yet flushed, so that a test can cut the power at any call and see
// what a disk could hold afterwards: flushed bytes always, each unflushed
// write whole, torn at 512-byte sectors or lost, and a new name, a removal
// or a rename lost unless its directory was flushed. One directory, ".".
// A symbolic link's text is written with it: it comes back with its name
// or not at all.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_system.h"

namespace tamborix::test {

// Thrown by the call the power was cut at, and by every call after it.
struct PowerCut {};

class SimulatedDisk final : public FileSystem {
  public:
    static constexpr std::uint64_t sector_size = 512;

    // Files with their bytes, all durable; bytes that begin with link_mark
    // are a symbolic link holding the rest, here and in every map of names
    // the disk gives.
    explicit SimulatedDisk(const std::map<std::string, std::string>& files = {});
    static inline const std::string link_mark{"\0link\0", 6};
    static std::string link(std::string_view text) { return link_mark + std::string(text); }

    // The power goes after this many more calls (close and unlock not counted).
    void cut_power_after(long calls) { m_calls_left = calls; }
    long calls() const { return m_calls; }
    // The next write to the file of that name runs out of room after `kept`
    // bytes: those stay written, unflushed, and the call fails with error 61.
    void run_out_of_room_writing(const std::string& name, std::size_t kept) {
        m_room_runs_out = {name, kept};
    }
    // Every later flush of the file of that name fails with error 57 and
    // makes nothing durable, as a disk that reports a failed write.
    void fail_flushes_of(const std::string& name) { m_failing_flushes = name; }
    bool power_cut() const { return m_dead; }
    // The disk goes on after a cut as it was, nothing lost: the cut was the
    // program's end, a kill, and the next program finds the page cache.
    void revive() {
        m_dead = false;
        m_calls_left.reset();
    }

    // What the running program sees: every name with its bytes.
    std::map<std::string, std::string> visible_files() const;

    // The ways the disk can come back after a cut, one per pattern of kept
    // and lost changes: every pattern when there are at most `most`, else
    // `most` patterns drawn by the generator. Each is the names with their
    // bytes.
    struct Recovery {
        std::vector<std::map<std::string, std::string>> states;
        int changes = 0;  // the unflushed changes that may be kept or lost
        bool sampled = false;
    };
    Recovery recoveries(std::size_t most, std::mt19937_64& generator) const;

    Handle open(const std::string& path, OpenMode mode, unsigned new_file_mode = 0666) override;
    void close(Handle handle) noexcept override;
    FileStatus status(Handle handle) override;
    std::optional<FileStatus> status_of(const std::string& path, bool follow_links) override;
    std::optional<std::string> path_of(Handle handle) override;
    bool try_lock(Handle handle, LockKind kind) override;
    void unlock(Handle handle) noexcept override;
    std::size_t read_at(Handle handle, std::uint64_t offset, char* buffer,
                        std::size_t size) override;
    void write_at(Handle handle, std::uint64_t offset, std::string_view bytes) override;
    void flush(Handle handle) override;
    void start_writeback(Handle handle, std::uint64_t offset,
                         std::uint64_t length) noexcept override;
    void cut(Handle handle, std::uint64_t length) override;
    void set_mode_and_owner(Handle handle, const FileStatus& like) override;
    void rename(const std::string& from, const std::string& to) override;
    void remove(const std::string& path) override;
    bool make_symbolic_link(const std::string& path, const std::string& text) override;
    std::optional<std::string> read_symbolic_link(const std::string& path) override;
    void flush_directory(const std::string& directory) override;
    // Every file here is the process's own.
    unsigned user() override { return 0; }

  private:
    struct Change {
        bool is_cut = false;
        std::uint64_t offset = 0;  // the new length of a cut
        std::string bytes;
    };
    struct Inode {
        std::string durable;
        std::vector<Change> pending;
        unsigned mode = 0644;
        std::int64_t version = 0;
        bool is_link = false;
        std::string current() const;
        // As the maps of names show it.
        std::string shown(const std::string& bytes) const { return is_link ? link(bytes) : bytes; }
    };
    struct NameChange {
        std::string from;  // empty: a new name; for a removal the name
        std::string to;    // empty: a removal
        int inode = 0;
    };
    struct Open {
        int inode;
        std::optional<LockKind> lock;
    };

    void step();
    int inode_of(Handle handle);
    int new_file(const std::string& name, unsigned mode);

    std::map<int, Inode> m_inodes;
    int m_next_inode = 1;
    std::map<std::string, int> m_names;
    std::map<std::string, int> m_durable_names;
    std::vector<NameChange> m_pending_names;
    std::map<Handle, Open> m_open;
    Handle m_next_handle = 3;
    long m_calls = 0;
    std::optional<long> m_calls_left;
    struct RoomRunsOut {
        std::string name;
        std::size_t kept;
    };
    std::optional<RoomRunsOut> m_room_runs_out;
    std::optional<std::string> m_failing_flushes;
    bool m_dead = false;
};

}  // namespace tamborix::test
