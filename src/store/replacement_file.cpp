#include "store/replacement_file.h"

#include <unistd.h>

#include "runtime/run_time_error.h"
#include "store/append_record.h"

namespace tamborix {

namespace {

// A new file under the path, locked; -1 when another copy's file holds the
// name. Another copy may take away a file it finds unlocked, so the file
// counts as created only once it is locked and still under the name.
FileSystem::Handle create_locked(FileSystem& file_system, const std::string& path, unsigned mode) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        FileSystem::Handle handle = -1;
        try {
            handle = file_system.open(path, OpenMode::CreateNew, mode);
        } catch (const FileFailure& failure) {
            if (failure.number() != error::file_exists) throw;
            if (!take_away_leftover(file_system, path)) return -1;
            continue;
        }
        OwnedHandle created(file_system, handle);
        if (file_system.try_lock(handle, LockKind::Exclusive) &&
            still_named(file_system, handle, path))
            return created.release();
    }
    return -1;
}

}  // namespace

std::string directory_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string in_directory(const std::string& directory, const std::string& name) {
    return directory == "." ? name : directory + "/" + name;
}

bool still_named(FileSystem& file_system, FileSystem::Handle handle, const std::string& path) {
    const auto named = file_system.status_of(path, true);
    return named && same_file(*named, file_system.status(handle));
}

bool take_away_leftover(FileSystem& file_system, const std::string& path) {
    const auto st = file_system.status_of(path, false);
    if (!st) return true;
    if (st->type == FileType::SymbolicLink) {
        // An append record is judged by the next open of its file, under
        // the file's lock, never taken away unread: the file may hold part
        // of an append that only the record can tell.
        const auto text = file_system.read_symbolic_link(path);
        if (text && decode_append_record(*text)) return false;
    }
    if (st->type != FileType::Regular) {
        file_system.remove(path);
        return true;
    }
    const OwnedHandle open(file_system, file_system.open(path, OpenMode::Read));
    if (!file_system.try_lock(open.get(), LockKind::Exclusive)) return false;
    const auto now = file_system.status_of(path, false);
    if (now && same_file(*now, file_system.status(open.get()))) file_system.remove(path);
    return true;
}

std::unique_ptr<ReplacementFile> ReplacementFile::create(FileSystem& file_system, std::string path,
                                                         unsigned mode, WhenTaken when_taken) {
    FileSystem::Handle handle = create_locked(file_system, path, mode);
    if (handle < 0) {
        if (when_taken == WhenTaken::GiveUp) return nullptr;
        path.append(1, '.').append(std::to_string(::getpid()));
        if (!take_away_leftover(file_system, path))
            throw FileFailure(error::file_exists, "a file of that name is in use");
        handle = create_locked(file_system, path, mode);
        if (handle < 0) throw FileFailure(error::file_exists, "a file of that name is in use");
    }
    return std::unique_ptr<ReplacementFile>(
        new ReplacementFile(file_system, std::move(path), handle));
}

void ReplacementFile::make_durable() {
    m_file_system.flush(m_handle);
    m_file_system.flush_directory(directory_of(m_path));
}

void ReplacementFile::commit(const std::string& target_path) {
    // A scratch file removed earlier must not come back after a power cut
    // beside the new file: its removal is made durable before the rename.
    make_durable();
    m_file_system.rename(m_path, target_path);
    m_file_system.close(m_handle);
    m_handle = -1;
    m_file_system.flush_directory(directory_of(target_path));
}

void ReplacementFile::roll_back() noexcept {
    if (m_handle < 0) return;
    try {
        const auto named = m_file_system.status_of(m_path, false);
        if (named && same_file(*named, m_file_system.status(m_handle)))
            m_file_system.remove(m_path);
    } catch (...) {
        // A failing file system keeps it (and a rollback never throws); the
        // next deletion takes it away.
    }
    m_file_system.close(m_handle);
    m_handle = -1;
}

void ReplacementFile::keep() noexcept {
    if (m_handle < 0) return;
    m_file_system.close(m_handle);
    m_handle = -1;
}

}  // namespace tamborix
