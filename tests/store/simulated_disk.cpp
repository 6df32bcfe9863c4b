/*
 * Keeps each file as flushed bytes plus an ordered list of unflushed writes and cuts, and the
 * directory as a visible and a durable map of names with the changes between them. The running
 * program sees writes and renames at once, but they only join the pending lists until flush folds
 * in one inode's bytes or flush_directory the names. recoveries replays chosen subsets of both
 * lists over the durable state and leaves the disk unchanged. The calls that count go through step
 * first, so a power cut strikes before the call has changed anything.
 */
#include "simulated_disk.h"

#include <algorithm>
#include <set>

#include "runtime/run_time_error.h"

namespace tamborix::test {

namespace {

void apply(std::string& bytes, bool is_cut, std::uint64_t offset, std::string_view data) {
    if (is_cut) {
        // This may also lengthen: when a recovery loses the write that made the file longer but
        // keeps the cut, resize fills up with zero bytes.
        bytes.resize(offset);
        return;
    }
    // A gap before the write becomes zero bytes: "AB" with "X" written at 4 gives A, B, two zeros,
    // X. Recoveries need this when an earlier sector is lost and a later one kept.
    if (bytes.size() < offset + data.size()) bytes.resize(offset + data.size(), '\0');
    std::copy(data.begin(), data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

[[noreturn]] void fail(int number, const char* reason) {
    throw FileFailure(number, reason);
}

}  // namespace

std::string SimulatedDisk::Inode::current() const {
    std::string bytes = durable;
    for (const Change& c : pending) apply(bytes, c.is_cut, c.offset, c.bytes);
    return bytes;
}

SimulatedDisk::SimulatedDisk(const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : files) {
        const int inode = m_next_inode++;
        Inode& file = m_inodes[inode];
        file.is_link = bytes.starts_with(link_mark);
        file.durable = file.is_link ? bytes.substr(link_mark.size()) : bytes;
        m_names[name] = inode;
    }
    m_durable_names = m_names;
}

std::map<std::string, std::string> SimulatedDisk::visible_files() const {
    std::map<std::string, std::string> files;
    for (const auto& [name, inode] : m_names) {
        const Inode& file = m_inodes.at(inode);
        files[name] = file.shown(file.current());
    }
    return files;
}

SimulatedDisk::Recovery SimulatedDisk::recoveries(std::size_t most,
                                                  std::mt19937_64& generator) const {
    // Every change that may be kept or lost, in the order it was made: the
    // name changes, then each inode's writes (one per sector touched) and cuts.
    struct Piece {
        int inode;
        bool is_cut;
        std::uint64_t offset;
        std::string bytes;
    };
    // Inodes a recovered directory could name: those with a durable name and those a pending
    // change gives one. Others, such as a removed file still open after flush_directory, would
    // only multiply patterns that look the same. The set's order also fixes the order of the
    // pieces, so equal generators draw equal recoveries.
    std::set<int> reachable;
    for (const auto& [name, inode] : m_durable_names) reachable.insert(inode);
    for (const NameChange& c : m_pending_names)
        if (!c.to.empty()) reachable.insert(c.inode);
    std::vector<Piece> pieces;
    for (const int inode : reachable) {
        for (const Change& c : m_inodes.at(inode).pending) {
            if (c.is_cut) {
                pieces.push_back({inode, true, c.offset, {}});
                continue;
            }
            // Splits a write at the sector boundaries, so that each sector is kept or lost by
            // itself: 600 bytes at offset 500 become pieces of 12, 512 and 76 bytes.
            for (std::uint64_t at = 0; at < c.bytes.size();) {
                const std::uint64_t offset = c.offset + at;
                const std::uint64_t sector_end = (offset / sector_size + 1) * sector_size;
                const std::uint64_t length =
                    std::min<std::uint64_t>(sector_end - offset, c.bytes.size() - at);
                pieces.push_back({inode, false, offset, c.bytes.substr(at, length)});
                at += length;
            }
        }
    }
    Recovery recovery;
    const std::size_t names = m_pending_names.size();
    recovery.changes = static_cast<int>(names + pieces.size());

    // Builds the files of one pattern. kept holds the name changes first and the pieces after
    // them, so piece i is at names + i.
    const auto state_for = [&](const std::vector<bool>& kept) {
        std::map<std::string, int> named = m_durable_names;
        for (std::size_t i = 0; i < names; ++i) {
            if (!kept[i]) continue;
            const NameChange& c = m_pending_names[i];
            if (c.to.empty()) {
                named.erase(c.from);
            } else {
                if (!c.from.empty()) {
                    const auto it = named.find(c.from);
                    // The old name goes only if it still leads to the renamed inode. If the
                    // removal of an old TEMP and the making of a new one are both lost but the new
                    // one's rename is kept, TEMP still names the old file and must stay.
                    if (it != named.end() && it->second == c.inode) named.erase(it);
                }
                named[c.to] = c.inode;
            }
        }
        // Contents go by inode because two names can lead to the same one: with A renamed to B and
        // B to C, losing the first and keeping the second leaves both A and C.
        std::map<int, std::string> contents;
        for (const auto& [name, inode] : named) contents[inode] = m_inodes.at(inode).durable;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const Piece& p = pieces[i];
            if (kept[names + i] && contents.contains(p.inode))
                apply(contents[p.inode], p.is_cut, p.offset, p.bytes);
        }
        std::map<std::string, std::string> files;
        for (const auto& [name, inode] : named)
            files[name] = m_inodes.at(inode).shown(contents[inode]);
        return files;
    };

    const std::size_t n = static_cast<std::size_t>(recovery.changes);
    std::vector<bool> kept(n);
    // The bound on n keeps the shift within 64 bits. Five changes make 32 patterns, all tried when
    // most is at least 32.
    if (n < 63 && (std::uint64_t{1} << n) <= most) {
        for (std::uint64_t mask = 0; mask < (std::uint64_t{1} << n); ++mask) {
            for (std::size_t i = 0; i < n; ++i) kept[i] = (mask >> i & 1) != 0;
            recovery.states.push_back(state_for(kept));
        }
    } else {
        recovery.sampled = true;
        std::bernoulli_distribution coin;
        // Patterns are drawn independently and may repeat; both ends are present only if most is
        // at least 2.
        for (std::size_t s = 0; s < most; ++s) {
            for (std::size_t i = 0; i < n; ++i) kept[i] = coin(generator);
            // The two ends, everything lost and everything kept, always.
            if (s == 0) std::fill(kept.begin(), kept.end(), false);
            if (s == 1) std::fill(kept.begin(), kept.end(), true);
            recovery.states.push_back(state_for(kept));
        }
    }
    return recovery;
}

// After cut_power_after(2) two calls pass and the third throws, uncounted in m_calls. m_dead is
// checked first, so later calls throw without using the spent counter, until revive clears both.
void SimulatedDisk::step() {
    if (m_dead) throw PowerCut();
    if (m_calls_left && (*m_calls_left)-- == 0) {
        m_dead = true;
        throw PowerCut();
    }
    ++m_calls;
}

int SimulatedDisk::inode_of(Handle handle) {
    const auto it = m_open.find(handle);
    if (it == m_open.end()) fail(error::system_failure, "Bad file descriptor");
    return it->second.inode;
}

// The inode exists at once, but its name is pending: even when the file itself is flushed, a cut
// can lose it until flush_directory.
int SimulatedDisk::new_file(const std::string& name, unsigned mode) {
    const int inode = m_next_inode++;
    m_inodes[inode].mode = mode & 0777;
    m_names[name] = inode;
    m_pending_names.push_back({{}, name, inode});
    return inode;
}

FileSystem::Handle SimulatedDisk::open(const std::string& path, OpenMode mode,
                                       unsigned new_file_mode) {
    step();
    const auto named = m_names.find(path);
    int inode = 0;
    // Every link here leads nowhere, as an append record's does.
    if (named != m_names.end() && m_inodes.at(named->second).is_link) {
        if (mode == OpenMode::CreateNew) fail(error::file_exists, "File exists");
        if (mode == OpenMode::ReadWriteCreate) fail(error::access_denied, "a link to nothing");
        fail(error::file_not_found, "No such file or directory");
    }
    if (mode == OpenMode::CreateNew) {
        if (named != m_names.end()) fail(error::file_exists, "File exists");
        // Clears the write bits of group and others, as a umask of 022 does: 0666 becomes 0644.
        inode = new_file(path, new_file_mode & ~0022u);
    } else if (named != m_names.end()) {
        inode = named->second;
    } else if (mode == OpenMode::ReadWriteCreate) {
        inode = new_file(path, new_file_mode & ~0022u);
    } else {
        fail(error::file_not_found, "No such file or directory");
    }
    const Handle handle = m_next_handle++;
    m_open[handle] = {inode, std::nullopt};
    return handle;
}

// The handle's lock goes with its entry, but nothing is flushed: pending writes can still be lost.
// This works after a power cut too.
void SimulatedDisk::close(Handle handle) noexcept {
    m_open.erase(handle);
}

FileStatus SimulatedDisk::status(Handle handle) {
    step();
    const int inode = inode_of(handle);
    const Inode& file = m_inodes.at(inode);
    FileStatus st;
    st.device = 1;
    st.inode = static_cast<std::uint64_t>(inode);
    st.size = file.current().size();
    // A counter serves as the time: it goes up at each write or cut, so a change shows even when
    // the size stays the same.
    st.modified_ns = file.version;
    st.mode = file.mode;
    return st;
}

std::optional<FileStatus> SimulatedDisk::status_of(const std::string& path, bool follow_links) {
    step();
    const auto named = m_names.find(path);
    if (named == m_names.end()) return std::nullopt;
    const Inode& file = m_inodes.at(named->second);
    if (file.is_link && follow_links) return std::nullopt;
    FileStatus st;
    if (file.is_link) st.type = FileType::SymbolicLink;
    st.device = 1;
    st.inode = static_cast<std::uint64_t>(named->second);
    st.size = file.current().size();
    st.modified_ns = file.version;
    st.mode = file.mode;
    return st;
}

std::optional<std::string> SimulatedDisk::path_of(Handle handle) {
    step();
    const int inode = inode_of(handle);
    for (const auto& [name, named] : m_names)
        if (named == inode) return name;
    return std::nullopt;
}

bool SimulatedDisk::try_lock(Handle handle, LockKind kind) {
    step();
    const int inode = inode_of(handle);
    for (const auto& [other, open] : m_open) {
        // The handle's own lock is passed over, so it can go from Shared to Exclusive when no
        // other handle holds a lock on the file.
        if (other == handle || open.inode != inode || !open.lock) continue;
        if (kind == LockKind::Exclusive || *open.lock == LockKind::Exclusive) return false;
    }
    m_open[handle].lock = kind;
    return true;
}

void SimulatedDisk::unlock(Handle handle) noexcept {
    if (const auto it = m_open.find(handle); it != m_open.end()) it->second.lock.reset();
}

std::size_t SimulatedDisk::read_at(Handle handle, std::uint64_t offset, char* buffer,
                                   std::size_t size) {
    step();
    const std::string bytes = m_inodes.at(inode_of(handle)).current();
    if (offset >= bytes.size()) return 0;
    const std::size_t n = std::min<std::size_t>(size, bytes.size() - offset);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), n, buffer);
    return n;
}

void SimulatedDisk::write_at(Handle handle, std::uint64_t offset, std::string_view bytes) {
    step();
    const int inode = inode_of(handle);
    Inode& file = m_inodes.at(inode);
    if (m_room_runs_out) {
        // The name is looked up at the time of the write, so after a rename the shortage stays
        // with the name, not the inode.
        const auto named = m_names.find(m_room_runs_out->name);
        if (named != m_names.end() && named->second == inode) {
            const std::size_t kept = std::min(m_room_runs_out->kept, bytes.size());
            // Cleared before the failure is thrown, so that a second try finds room.
            m_room_runs_out.reset();
            file.pending.push_back({false, offset, std::string(bytes.substr(0, kept))});
            ++file.version;
            fail(error::disk_full, "No space left on device");
        }
    }
    file.pending.push_back({false, offset, std::string(bytes)});
    ++file.version;
}

void SimulatedDisk::flush(Handle handle) {
    step();
    const int inode = inode_of(handle);
    // Fails before anything is folded in, so the writes stay pending and can still be kept or
    // lost.
    if (m_failing_flushes) {
        const auto named = m_names.find(*m_failing_flushes);
        if (named != m_names.end() && named->second == inode)
            fail(error::device_fault, "Input/output error");
    }
    Inode& file = m_inodes.at(inode);
    file.durable = file.current();
    file.pending.clear();
}

// Unflushed writes may already be kept or lost at a cut: the hint changes
// nothing of that, and is no call the power can be cut at.
void SimulatedDisk::start_writeback(Handle, std::uint64_t, std::uint64_t) noexcept {}

void SimulatedDisk::cut(Handle handle, std::uint64_t length) {
    step();
    Inode& file = m_inodes.at(inode_of(handle));
    file.pending.push_back({true, length, {}});
    ++file.version;
}

void SimulatedDisk::set_mode_and_owner(Handle handle, const FileStatus& like) {
    step();
    // Takes effect at once and is no pending change, so a cut cannot lose it.
    m_inodes.at(inode_of(handle)).mode = like.mode;
}

void SimulatedDisk::rename(const std::string& from, const std::string& to) {
    step();
    const auto named = m_names.find(from);
    if (named == m_names.end()) fail(error::file_not_found, "No such file or directory");
    const int inode = named->second;
    // An inode replaced at the new name stays in m_inodes: open handles still read it, and losing
    // the rename brings it back.
    m_names.erase(named);
    m_names[to] = inode;
    m_pending_names.push_back({from, to, inode});
}

void SimulatedDisk::remove(const std::string& path) {
    step();
    const auto named = m_names.find(path);
    if (named == m_names.end()) fail(error::file_not_found, "No such file or directory");
    // Recorded before the erase, which invalidates the iterator.
    m_pending_names.push_back({path, {}, named->second});
    m_names.erase(named);
}

bool SimulatedDisk::make_symbolic_link(const std::string& path, const std::string& text) {
    step();
    if (m_names.contains(path)) return false;
    const int inode = new_file(path, 0777);
    m_inodes.at(inode).is_link = true;
    m_inodes.at(inode).durable = text;
    return true;
}

std::optional<std::string> SimulatedDisk::read_symbolic_link(const std::string& path) {
    step();
    const auto named = m_names.find(path);
    if (named == m_names.end() || !m_inodes.at(named->second).is_link) return std::nullopt;
    return m_inodes.at(named->second).durable;
}

void SimulatedDisk::flush_directory(const std::string&) {
    step();
    // Takes in the name changes but no file contents: a new file written and not flushed can come
    // back empty under its name.
    m_durable_names = m_names;
    m_pending_names.clear();
}

}  // namespace tamborix::test
