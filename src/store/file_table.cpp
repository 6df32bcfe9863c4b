// The numbered files over the file-system interface.
//
// Two copies of the program may work on the same occasion file. The rules
// that keep every record:
// - Appending takes an exclusive lock on the file for the one change, and
//   first makes sure the open file is still the one of that name (a change
//   in the other copy may have renamed a new file over it); if not, it opens
//   the name again. The append point is found afresh under the lock, so the
//   other copy's lines are never overwritten or cut.
// - The lines go into the file in place, at its append point. A power cut
//   half-way through that write could leave part of a line, or a sector of
//   zeros before the rest of it, so a record of the append is made durable
//   beside the file under the scratch name first and removed after the
//   lines are flushed. At the end of the file it is an append record in a
//   link's text (where the append began, its length and checksums), which
//   costs a directory flush and no block: the next open keeps an append it
//   finds whole and cuts one it finds cut off back. Before end marks it is
//   a redo record holding the bytes, which every open applies again:
//   writing the same bytes twice changes nothing. Another copy's record
//   cannot be there while the lock is held, and a scratch file in any
//   other form is left to the deletion, which takes it away. While another
//   copy holds the scratch name for its deletion, the line goes into a new
//   copy of the file renamed over it instead.
// - A file opened for reading is looked at under a shared lock, so its
//   length at open ends on a whole line, and reading never goes past it.
// - A replacement (the deletion's new file) is always a file this table has
//   just created; it is locked while it is written and until it replaces its
//   target, and a second deletion at the same time creates its own private
//   file instead. One that does not replace its target is removed.
// - Replacing locks the target, and if the target changed since it was read,
//   rebuilds the replacement from the target's present records first.
// - Adding many records at once reads the target and appends their lines
//   as an add appends its one line, with one record for all of them,
//   all under the target's exclusive lock, so nothing another copy does
//   comes between. An append that fails or is abandoned part-way is undone
//   before the record goes: the file is the old one again.
// - A symbolic link under a name is followed by the kernel alone, with its
//   protections of links in shared directories; the new file goes beside
//   the file the kernel reached, and nothing is ever created through a link
//   to nothing.
// No lock is held while the user is asked anything.
#include "store/file_table.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "runtime/run_time_error.h"
#include "store/append_record.h"
#include "store/change_merge.h"
#include "store/data_end.h"
#include "store/handle_source.h"
#include "store/posix_file_system.h"
#include "store/record_grammar.h"
#include "store/record_line.h"
#include "store/record_reader.h"
#include "store/redo_record.h"
#include "store/replacement_file.h"
#include "store/unfinished_data.h"

namespace tamborix {

namespace {

constexpr std::size_t output_piece_size = file_block_size;
// How much of a new file is written before its way to the disk is started,
// so that the disk works while the rest is copied.
constexpr std::uint64_t writeback_piece_size = 1024 * 1024;

std::string upper_case(std::string_view name) {
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// A failure of the file system, raised at the caller's place with what
// failed in words: "cannot <doing> <name>: <reason>".
template <typename Operation>
auto at_place(std::source_location where, const char* doing, const std::string& name,
              Operation&& operation) {
    try {
        return operation();
    } catch (const FileFailure& failure) {
        raise_error(failure.number(),
                    std::string("cannot ") + doing + " " + name + ": " + failure.reason(), where);
    }
}

[[noreturn]] void fail(int number, std::string reason) {
    throw FileFailure(number, std::move(reason));
}

// Only a regular file can be the occasion file: a FIFO, a device or a
// directory under the name is refused, and nothing waits for it.
void require_regular(FileSystem& file_system, FileSystem::Handle handle) {
    if (file_system.status(handle).type != FileType::Regular)
        fail(error::access_denied, "not a regular file");
}

// Exactly length bytes from the offset on; the file must hold them.
std::string read_bytes(FileSystem& file_system, FileSystem::Handle handle, std::uint64_t offset,
                       std::uint64_t length) {
    std::string bytes(static_cast<std::size_t>(length), '\0');
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t got =
            file_system.read_at(handle, offset + done, bytes.data() + done, bytes.size() - done);
        if (got == 0) fail(error::system_failure, "it was cut while it was read");
        done += got;
    }
    return bytes;
}

std::string file_name_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Puts the bytes at the offset and ends the file after them.
void write_ending_file(FileSystem& file_system, FileSystem::Handle handle, std::uint64_t offset,
                       std::string_view bytes) {
    file_system.write_at(handle, offset, bytes);
    if (file_system.status(handle).size > offset + bytes.size())
        file_system.cut(handle, offset + bytes.size());
}

// The link holding an append record, removed when it goes unless kept.
class AppendRecordLink {
  public:
    AppendRecordLink(FileSystem& file_system, std::string path)
        : m_file_system(file_system), m_path(std::move(path)) {}
    ~AppendRecordLink() { roll_back(); }
    AppendRecordLink(const AppendRecordLink&) = delete;
    AppendRecordLink& operator=(const AppendRecordLink&) = delete;

    // Under the file's exclusive lock no other copy makes or takes away an
    // append record, so the name is still this link's.
    void roll_back() noexcept {
        if (m_done) return;
        m_done = true;
        try {
            m_file_system.remove(m_path);
        } catch (...) {
            // A failing file system keeps it, and the next open judges the
            // file by it again, which changes nothing.
        }
    }
    void keep() noexcept { m_done = true; }

  private:
    FileSystem& m_file_system;
    std::string m_path;
    bool m_done = false;
};

// Undoes an append that did not get through whole: the file cut back to
// its old length and the bytes the append wrote over put back, made
// durable; only then the record of the append removed, and its removal
// made durable, so that no later power cut brings the append back. When
// the undoing fails, its failure goes on in place of the first one and the
// record stays, for the next open to finish the work.
template <class Record>
void undo_append(FileSystem& file_system, FileSystem::Handle target, const std::string& target_path,
                 const DataEnd& end, const std::string& old_bytes, Record& record) {
    try {
        file_system.cut(target, end.length);
        if (!old_bytes.empty()) file_system.write_at(target, end.offset, old_bytes);
        file_system.flush(target);
    } catch (...) {
        record.keep();
        throw;
    }
    record.roll_back();
    file_system.flush_directory(directory_of(target_path));
}

// Writes the bytes at the append point, the file ending after them, and
// makes them durable; undoes the append when that fails or is abandoned.
template <class Record>
void write_appended(FileSystem& file_system, FileSystem::Handle target,
                    const std::string& target_path, const DataEnd& end, const std::string& bytes,
                    const std::string& old_bytes, Record& record) {
    try {
        write_ending_file(file_system, target, end.offset, bytes);
        file_system.flush(target);
    } catch (...) {
        undo_append(file_system, target, target_path, end, old_bytes, record);
        throw;
    }
}

}  // namespace

class OpenFile {
  public:
    OpenFile(FileSystem& file_system, FileMode opened_as, std::string opened_path,
             FileSystem::Handle opened_handle, bool owns_handle)
        : mode(opened_as),
          path(std::move(opened_path)),
          handle(opened_handle),
          m_file_system(file_system),
          m_owns_handle(owns_handle) {}
    ~OpenFile() {
        if (m_owns_handle && handle >= 0) m_file_system.close(handle);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    // Takes another file's place under this open file.
    void reopen(FileSystem::Handle new_handle) {
        if (m_owns_handle && handle >= 0) m_file_system.close(handle);
        handle = new_handle;
    }

    FileMode mode;
    std::string path;
    FileSystem::Handle handle;
    std::uint64_t position = 0;
    // Output only: whole lines not yet written, which go at position. They
    // need to be durable only together, when the file replaces another.
    std::string unwritten;
    std::uint64_t written_back = 0;  // Output only: where the last writeback started ended
    std::unique_ptr<HandleSource> source;
    std::unique_ptr<RecordReader> reader;
    std::uint64_t record_start = 0;  // Input only: the offset of the record read last
    FileStatus status_at_open;       // Input only

  private:
    FileSystem& m_file_system;
    bool m_owns_handle;
};

// A new file written to replace another, open under a number until closed.
struct FileTable::Replacement {
    std::unique_ptr<ReplacementFile> file;
    bool open_under_number = true;
};

// An open file exclusively locked under its name, closed when it goes.
struct FileTable::LockedFile {
    OwnedHandle handle;
    std::string path;  // where it lies, as opened_path tells
};

FileTable::FileTable(std::size_t read_block_size)
    : FileTable(posix_file_system(), read_block_size) {}

FileTable::FileTable(FileSystem& file_system, std::size_t read_block_size)
    : m_file_system(file_system),
      m_lock_wait(&sleeping_lock_wait()),
      m_block_size(read_block_size) {}

FileTable::~FileTable() {
    close_all_files_quietly();
}

bool FileTable::file_exists(const BasicString& name) {
    return m_file_system.status_of(upper_case(name.bytes()), true).has_value();
}

void FileTable::lock(FileSystem::Handle handle, LockKind kind) {
    while (!m_file_system.try_lock(handle, kind)) m_lock_wait->wait_for_lock();
}

bool FileTable::still_named(FileSystem::Handle handle, const std::string& path) {
    return tamborix::still_named(m_file_system, handle, path);
}

// The file the name stands for, exclusively locked as it stands once
// locked: a file another copy renamed over it meanwhile is opened again.
FileTable::LockedFile FileTable::open_locked(const std::string& name, OpenMode mode) {
    for (;;) {
        const bool existed = m_file_system.status_of(name, true).has_value();
        LockedFile locked{OwnedHandle(m_file_system, m_file_system.open(name, mode)), {}};
        require_regular(m_file_system, locked.handle.get());
        locked.path = opened_path(locked.handle.get(), name);
        // A new file's name is durable only once its directory is.
        if (!existed) m_file_system.flush_directory(directory_of(locked.path));
        lock(locked.handle.get(), LockKind::Exclusive);
        if (still_named(locked.handle.get(), locked.path)) return locked;
    }
}

// Where the file opened under `name` lies, for the new file made beside it
// and renamed over it: the name itself when it is no symbolic link, else
// the place the kernel reached when it followed the links on the way, so
// that its protections of links held. A link is never followed by hand:
// where the kernel cannot tell (no /proc), it is refused.
std::string FileTable::opened_path(FileSystem::Handle handle, const std::string& name) {
    const auto named = m_file_system.status_of(name, false);
    if (!named || named->type != FileType::SymbolicLink) return name;
    const auto path = m_file_system.path_of(handle);
    if (!path) fail(error::access_denied, "where its symbolic link leads cannot be told");
    return *path;
}

// The same for a file not open yet, by opening it; the name itself when it
// names nothing. A link to nothing is refused: nothing is made through it.
std::string FileTable::place_of(const std::string& name) {
    if (!m_file_system.status_of(name, true)) {
        if (m_file_system.status_of(name, false))
            fail(error::access_denied, name + " is a symbolic link to nothing");
        return name;
    }
    const OwnedHandle open(m_file_system, m_file_system.open(name, OpenMode::Read));
    return opened_path(open.get(), name);
}

OpenFile& FileTable::open_file_of(int number, Where where) {
    const auto it = m_files.find(number);
    if (it == m_files.end()) raise_error(error::bad_file_number, where);
    return *it->second;
}

OpenFile& FileTable::input_file_of(int number, Where where) {
    OpenFile& file = open_file_of(number, where);
    if (file.mode != FileMode::Input) raise_error(error::bad_file_mode, where);
    return file;
}

void FileTable::open_file(int number, const BasicString& name, FileMode mode, Where where) {
    if (mode == FileMode::Output) return open_replacement(number, name, BasicString(), where);
    if (name.empty()) raise_error(error::bad_file_name, where);
    if (number < 1 || number > 255) raise_error(error::bad_file_number, where);
    if (m_files.contains(number)) raise_error(error::file_already_open, where);
    const std::string path = upper_case(name.bytes());
    at_place(where, mode == FileMode::Input ? "read" : "add to", path, [&] {
        if (mode == FileMode::Input)
            open_input(number, path);
        else
            open_append(number, path);
    });
    m_open_order[number] = m_next_sequence++;
}

void FileTable::open_input(int number, const std::string& path) {
    OwnedHandle handle(m_file_system, m_file_system.open(path, OpenMode::Read));
    require_regular(m_file_system, handle.get());
    finish_append_before_reading(handle.get(), path);
    auto file =
        std::make_unique<OpenFile>(m_file_system, FileMode::Input, path, handle.release(), true);
    lock(file->handle, LockKind::Shared);
    const FileStatus st = [&] {
        const HeldLock held(m_file_system, file->handle);
        return m_file_system.status(file->handle);
    }();
    m_read_status[path] = {st, false};
    file->status_at_open = st;
    file->source = std::make_unique<HandleSource>(m_file_system, file->handle, st.size);
    file->reader = std::make_unique<RecordReader>(*file->source, st.size, m_block_size);
    m_files[number] = std::move(file);
}

// The append point is found by each append, under the lock.
void FileTable::open_append(int number, const std::string& path) {
    LockedFile locked = open_locked(path, OpenMode::ReadWriteCreate);
    finish_append_left_beside(locked.handle.get(), locked.path);
    m_file_system.unlock(locked.handle.get());
    m_files[number] = std::make_unique<OpenFile>(m_file_system, FileMode::Append, path,
                                                 locked.handle.release(), true);
}

// An append left unfinished beside the file is finished before the file
// is read or replaced. That needs the file open for writing: one the user
// may only read is read as it is.
void FileTable::finish_append_before_reading(FileSystem::Handle handle, const std::string& name) {
    finish_append_for(opened_path(handle, name));
}

void FileTable::finish_append_for(const std::string& path) {
    if (!m_file_system.status_of(in_directory(directory_of(path), redo_file_name), false)) return;
    std::optional<LockedFile> locked;
    try {
        locked.emplace(open_locked(path, OpenMode::ReadWrite));
    } catch (const FileFailure& failure) {
        if (failure.number() != error::access_denied) throw;
        return;
    }
    finish_append_left_beside(locked->handle.get(), locked->path);
}

// Judges the file by the append record a link beside it holds, the file
// open and locked exclusively: an append cut off part-way is cut back to
// where it began, one that got through whole is kept, and either is made
// durable before the record goes. A record made for another file, or for
// this one before it was changed, is taken away and the file left alone; a
// link in any other form stays as it is.
void FileTable::judge_append_left_beside(FileSystem::Handle target, const std::string& target_path,
                                         const std::string& path) {
    const auto text = m_file_system.read_symbolic_link(path);
    if (!text) return;
    const auto record = decode_append_record(*text);
    if (!record || record->file_name != file_name_of(target_path)) return;
    const std::uint64_t length = m_file_system.status(target).size;
    const std::string before =
        length >= record->offset ? bytes_before(target, record->offset) : std::string();
    const std::string written = length > record->offset
                                    ? read_bytes(m_file_system, target, record->offset,
                                                 std::min(length - record->offset, record->length))
                                    : std::string();
    const AppendFound found = judge_append(*record, length, before, written);
    if (found == AppendFound::CutOff) m_file_system.cut(target, record->offset);
    if (found != AppendFound::OtherFile) m_file_system.flush(target);
    m_file_system.remove(path);
}

// Finishes by the record an append left beside the file, open and locked
// exclusively: an append record in a link, or a redo record.
void FileTable::finish_append_left_beside(FileSystem::Handle target,
                                          const std::string& target_path) {
    const std::string path = in_directory(directory_of(target_path), redo_file_name);
    const auto named = m_file_system.status_of(path, false);
    if (!named) return;
    // Only a record this user, the file's owner or the superuser could have
    // made is followed: in a directory others may write to, one they put
    // there must not change the file.
    if (named->owner != m_file_system.user() && named->owner != 0 &&
        named->owner != m_file_system.status(target).owner)
        return;
    if (named->type == FileType::SymbolicLink) judge_append_left_beside(target, target_path, path);
    if (named->type == FileType::Regular) apply_redo_left_beside(target, target_path, path);
}

// Applies the redo record an append left beside the file, open and locked
// exclusively, and removes it. A scratch file in any other form, or one
// another copy holds, stays as it is.
void FileTable::apply_redo_left_beside(FileSystem::Handle target, const std::string& target_path,
                                       const std::string& path) {
    const OwnedHandle redo(m_file_system, m_file_system.open(path, OpenMode::Read));
    if (!m_file_system.try_lock(redo.get(), LockKind::Exclusive)) return;
    const std::uint64_t record_length = m_file_system.status(redo.get()).size;
    const std::string head = read_bytes(m_file_system, redo.get(), 0,
                                        std::min<std::uint64_t>(record_length, redo_head_size));
    if (!could_be_redo_record(head, record_length)) return;
    const auto record = decode_redo_record(read_bytes(m_file_system, redo.get(), 0, record_length));
    if (!record || record->file_name != file_name_of(target_path)) return;
    const std::uint64_t length = m_file_system.status(target).size;
    if (length < record->offset ||
        !redo_record_fits(*record, length, bytes_before(target, record->offset)))
        return;
    // A copy killed before it made the record durable never wrote by it;
    // writing by it now, the record must survive a power cut first.
    m_file_system.flush(redo.get());
    m_file_system.flush_directory(directory_of(path));
    write_ending_file(m_file_system, target, record->offset, record->bytes);
    // The bytes are durable before the record goes.
    m_file_system.flush(target);
    if (still_named(redo.get(), path)) m_file_system.remove(path);
}

// The bytes that end at the offset, as both forms of an append's record
// are checked by: append_context of them, or all when the file is shorter.
std::string FileTable::bytes_before(FileSystem::Handle handle, std::uint64_t offset) {
    const std::uint64_t context = std::min(offset, append_context);
    return read_bytes(m_file_system, handle, offset - context, context);
}

DataEnd FileTable::data_end_of(FileSystem::Handle handle, const std::string& name) {
    const auto known = m_known_ends.find(name);
    if (known != m_known_ends.end() && known->second.status == m_file_system.status(handle))
        return known->second.end;
    return find_data_end(m_file_system, handle);
}

void FileTable::open_replacement(int number, const BasicString& name, const BasicString& target,
                                 Where where) {
    if (name.empty()) raise_error(error::bad_file_name, where);
    if (number < 1 || number > 255) raise_error(error::bad_file_number, where);
    if (m_files.contains(number)) raise_error(error::file_already_open, where);
    const std::string upper = upper_case(name.bytes());
    at_place(where, "create", upper, [&] {
        std::string directory = ".";
        std::string target_path;
        if (!target.empty()) {
            target_path = place_of(upper_case(target.bytes()));
            directory = directory_of(target_path);
            // Before the scratch name is taken, a redo record under it goes
            // into its file.
            if (m_file_system.status_of(target_path, true)) finish_append_for(target_path);
        }
        open_output(number, upper, directory, target_path);
    });
    m_open_order[number] = m_next_sequence++;
}

void FileTable::open_output(int number, const std::string& name, const std::string& directory,
                            const std::string& target_path) {
    if (const auto earlier = m_replacements.find(name); earlier != m_replacements.end()) {
        if (earlier->second->open_under_number)
            fail(error::file_already_open, "it is open under another number");
        m_replacements.erase(earlier);
    }
    // Private to its owner while it is written; it gets the target's mode
    // when it replaces it.
    const bool target_exists =
        !target_path.empty() && m_file_system.status_of(target_path, true).has_value();
    auto replacement = std::make_unique<Replacement>();
    replacement->file = ReplacementFile::create(m_file_system, in_directory(directory, name),
                                                target_exists ? 0600 : 0666,
                                                ReplacementFile::WhenTaken::UsePrivateName);
    m_files[number] =
        std::make_unique<OpenFile>(m_file_system, FileMode::Output, replacement->file->path(),
                                   replacement->file->handle(), false);
    m_replacements[name] = std::move(replacement);
}

bool FileTable::at_end_of_file(int number, Where where) {
    OpenFile& file = input_file_of(number, where);
    return at_place(where, "read", file.path, [&] { return file.reader->at_end_of_data(); });
}

OccasionRecord FileTable::read_record(int number, Where where) {
    OccasionRecord record;
    read_record_into(number, record, where);
    return record;
}

void FileTable::read_record_into(int number, OccasionRecord& record, Where where) {
    OpenFile& file = input_file_of(number, where);
    file.record_start = file.reader->offset();
    const bool whole = at_place(where, "read", file.path,
                                [&] { return tamborix::read_record_into(*file.reader, record); });
    if (!whole) {
        const std::string reason = at_place(where, "read", file.path,
                                            [&] { return unfinished_data_reason(*file.reader); });
        raise_error(error::input_past_end, "cannot read " + file.path + ": " + reason, where);
    }
}

void FileTable::pass_records_outside_month(int number, const BasicString& month, Where where) {
    OpenFile& file = input_file_of(number, where);
    at_place(where, "read", file.path,
             [&] { file.reader->pass_records_outside_month(month.bytes()); });
}

void FileTable::pass_records_outside_month(int number, const BasicString& month,
                                           const PresentRecords::WrittenLine& of_month,
                                           Where where) {
    OpenFile& file = input_file_of(number, where);
    at_place(where, "read", file.path,
             [&] { file.reader->pass_records_outside_month(month.bytes(), of_month); });
}

void FileTable::pass_days_outside_months(int number, std::uint16_t months, Where where) {
    OpenFile& file = input_file_of(number, where);
    at_place(where, "read", file.path, [&] { file.reader->pass_days_outside_months(months); });
}

void FileTable::each_record(int number, const PresentRecords::WrittenLine& written,
                            const PresentRecords::ReadRecord& read, Where where) {
    OpenFile& file = input_file_of(number, where);
    at_place(where, "read", file.path, [&] { ReadRecords(*file.reader).each(written, read); });
}

// Writes whole lines where an Output file ends; on failure none of them
// stays in the file, so it always ends on a whole line.
void FileTable::write_at_position(OpenFile& file, std::string_view lines) {
    try {
        m_file_system.write_at(file.handle, file.position, lines);
    } catch (const FileFailure&) {
        try {
            m_file_system.cut(file.handle, file.position);
        } catch (const FileFailure&) {
        }
        throw;
    }
    file.position += lines.size();
    if (file.position >= file.written_back + writeback_piece_size) {
        m_file_system.start_writeback(file.handle, file.written_back,
                                      file.position - file.written_back);
        file.written_back = file.position;
    }
}

// Writes the lines an Output file holds back.
void FileTable::write_out(OpenFile& file) {
    if (file.unwritten.empty()) return;
    try {
        write_at_position(file, file.unwritten);
    } catch (const FileFailure&) {
        file.unwritten.clear();
        throw;
    }
    file.unwritten.clear();
}

// Holds whole lines back for an Output file, writing them out once enough
// have gathered.
void FileTable::hold_back(OpenFile& file, std::string_view lines) {
    file.unwritten += lines;
    if (file.unwritten.size() >= output_piece_size) write_out(file);
}

void FileTable::write_record(int number, const OccasionRecord& record, Where where) {
    OpenFile& file = open_file_of(number, where);
    if (file.mode == FileMode::Input) raise_error(error::bad_file_mode, where);
    const std::string line = encode_record_line(record);
    at_place(where, file.mode == FileMode::Output ? "write to" : "append to", file.path, [&] {
        if (file.mode == FileMode::Output) {
            hold_back(file, line);
        } else {
            append_line(file, line);
        }
    });
}

void FileTable::copy_record(int from, int to, const OccasionRecord& record, Where where) {
    OpenFile& source = input_file_of(from, where);
    OpenFile& target = open_file_of(to, where);
    const auto line = source.reader->bytes_since(source.record_start);
    if (target.mode != FileMode::Output || !line || !is_record_line(*line, record)) {
        write_record(to, record, where);
        return;
    }
    at_place(where, "write to", target.path, [&] { hold_back(target, *line); });
}

void FileTable::copy_records_not_named(int from, int to, const BasicString& prefix,
                                       std::size_t width, Where where) {
    OpenFile& source = input_file_of(from, where);
    OpenFile& target = open_file_of(to, where);
    if (target.mode != FileMode::Output) return;
    // Long runs of lines go out straight from the read block, after what
    // is held back; short ones are held back with the rest.
    const auto add = [&](std::string_view lines) {
        at_place(where, "write to", target.path, [&] {
            if (lines.size() < output_piece_size / 2) {
                hold_back(target, lines);
                return;
            }
            write_out(target);
            write_at_position(target, lines);
        });
    };
    // Called for every record of a file in another form: kept small enough
    // to need no allocation.
    const std::function<void(std::string_view)> passed = [&add](std::string_view lines) {
        add(lines);
    };
    at_place(where, "read", source.path,
             [&] { source.reader->pass_records_not_named(prefix.bytes(), width, passed); });
}

void FileTable::append_line(OpenFile& file, const std::string& line) {
    lock(file.handle, LockKind::Exclusive);
    HeldLock held(m_file_system, file.handle);
    if (!still_named(file.handle, file.path)) {
        LockedFile locked = open_locked(file.path, OpenMode::ReadWriteCreate);
        file.reopen(locked.handle.release());
        held.move_to(file.handle);
    }
    const std::string target_path = opened_path(file.handle, file.path);
    finish_append_left_beside(file.handle, target_path);
    const DataEnd end = data_end_of(file.handle, file.path);
    const std::optional<DataEnd> after = append_lines(file.handle, target_path, end, line);
    if (after) m_known_ends[file.path] = {m_file_system.status(file.handle), *after};
    file.position = end.offset + line.size();
}

// At the end of the file, with nothing behind the append point, the lines
// go in under an append record in a link: the link and its name made
// durable with one directory flush, then the lines written and flushed,
// then the link removed. False when no link could be made under the
// scratch name (another copy holds it, or the file system has no links);
// nothing was done then.
bool FileTable::append_with_link(FileSystem::Handle target, const std::string& target_path,
                                 const DataEnd& end, const std::string& lines) {
    const std::string directory = directory_of(target_path);
    const AppendRecord record = append_record_for(file_name_of(target_path), end.offset,
                                                  bytes_before(target, end.offset), lines);
    const std::string path = in_directory(directory, redo_file_name);
    if (!m_file_system.make_symbolic_link(path, encode_append_record(record))) return false;
    AppendRecordLink link(m_file_system, path);
    m_file_system.flush_directory(directory);
    write_appended(m_file_system, target, target_path, end, lines, std::string(), link);
    // Its removal needs no flush: found again after a power cut it finds
    // the lines whole and keeps them, and every later change of the file
    // makes the directory durable before it begins.
    link.roll_back();
    return true;
}

// The lines go in place at the append point, the file exclusively locked
// by the caller: first the redo record and its name made durable, then the
// lines written and flushed, then the record removed. Where the data ends
// after them; nothing when another copy held the scratch name and the
// lines went into a new copy of the file renamed over it instead.
std::optional<DataEnd> FileTable::append_lines(FileSystem::Handle target,
                                               const std::string& target_path, const DataEnd& end,
                                               const std::string& lines) {
    if (end.offset == end.length && append_with_link(target, target_path, end, lines))
        return DataEnd{end.offset + lines.size(), end.offset + lines.size(), false};
    const std::unique_ptr<ReplacementFile> redo = ReplacementFile::create(
        m_file_system, in_directory(directory_of(target_path), redo_file_name), 0600,
        ReplacementFile::WhenTaken::GiveUp);
    if (!redo) {
        append_by_copy(target, target_path, end, lines);
        return std::nullopt;
    }
    // The file ends after the lines: stale end marks give way to them, and
    // bytes hidden behind a mark stay behind it, so are written again after
    // them. That is what the redo record says, and what applying it again
    // does.
    const std::string old_bytes =
        end.hides_bytes ? read_bytes(m_file_system, target, end.offset, end.length - end.offset)
                        : std::string(end.length - end.offset, static_cast<char>(end_mark));
    const std::string bytes = lines + (end.hides_bytes ? old_bytes : std::string());
    m_file_system.write_at(
        redo->handle(), 0,
        encode_redo_record(redo_record_for(file_name_of(target_path), end.offset, end.length,
                                           bytes_before(target, end.offset), bytes)));
    redo->make_durable();
    write_appended(m_file_system, target, target_path, end, bytes, old_bytes, *redo);
    // Its removal needs no flush: found again after a power cut it writes
    // the same bytes again, and every later change of the file makes the
    // directory durable before it begins.
    redo->roll_back();
    return DataEnd{end.offset + lines.size(), end.offset + bytes.size(), end.hides_bytes};
}

// While another copy holds the scratch name, the lines go into a new copy
// of the file that then replaces it, so that at every moment, a power cut
// included, the file is either the old one or the new one with the lines.
// The open file is no longer the one of its name afterwards.
void FileTable::append_by_copy(FileSystem::Handle target, const std::string& target_path,
                               const DataEnd& end, const std::string& lines) {
    const std::unique_ptr<ReplacementFile> copy = ReplacementFile::create(
        m_file_system, in_directory(directory_of(target_path), redo_file_name), 0600,
        ReplacementFile::WhenTaken::UsePrivateName);
    m_file_system.copy_range(target, 0, end.offset, copy->handle(), 0);
    m_file_system.write_at(copy->handle(), end.offset, lines);
    if (end.hides_bytes)
        m_file_system.copy_range(target, end.offset, end.length - end.offset, copy->handle(),
                                 end.offset + lines.size());
    m_file_system.set_mode_and_owner(copy->handle(), m_file_system.status(target));
    copy->commit(target_path);
}

void FileTable::close_open_file(int number, Where where) {
    const auto node = m_files.extract(number);
    m_open_order.erase(number);
    OpenFile& file = *node.mapped();
    at_place(where, "close", file.path, [&] {
        if (file.mode == FileMode::Output) {
            for (auto& [name, replacement] : m_replacements)
                if (replacement->file->handle() == file.handle)
                    replacement->open_under_number = false;
            write_out(file);
            m_file_system.cut(file.handle, file.position);
        } else if (file.mode == FileMode::Input) {
            const auto read = m_read_status.find(file.path);
            if (read != m_read_status.end() && read->second.status == file.status_at_open &&
                file.reader->read_to_length()) {
                read->second.read_to_length = true;
                const std::uint64_t size = file.status_at_open.size;
                m_known_ends[file.path] = {file.status_at_open, {size, size, false}};
            }
        } else if (file.mode == FileMode::Append) {
            // Stale end marks the append point sat on go.
            lock(file.handle, LockKind::Exclusive);
            const HeldLock held(m_file_system, file.handle);
            if (!still_named(file.handle, file.path)) return;
            const auto known = m_known_ends.find(file.path);
            std::optional<std::uint64_t> stale;
            if (known != m_known_ends.end() &&
                known->second.status == m_file_system.status(file.handle)) {
                const DataEnd& end = known->second.end;
                if (!end.hides_bytes && end.offset < end.length) stale = end.offset;
            } else {
                stale = find_stale_marks(m_file_system, file.handle);
            }
            if (!stale) return;
            m_file_system.cut(file.handle, *stale);
            m_known_ends[file.path] = {m_file_system.status(file.handle), {*stale, *stale, false}};
        }
    });
}

void FileTable::close_file(int number, Where where) {
    if (!m_files.contains(number)) return;
    close_open_file(number, where);
}

void FileTable::close_all_files(Where where) {
    // Taken out first, so that they are removed however the closing ends.
    const auto unreplaced = std::move(m_replacements);
    m_replacements.clear();
    while (!m_open_order.empty()) {
        const auto newest =
            std::max_element(m_open_order.begin(), m_open_order.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        close_open_file(newest->first, where);
    }
}

void FileTable::close_all_files_quietly() noexcept {
    try {
        close_all_files();
    } catch (...) {
        // Whatever failed, nothing stays open and no new file stays behind.
        m_files.clear();
        m_open_order.clear();
        m_replacements.clear();
    }
}

void FileTable::replace_file(const BasicString& replacement_name, const BasicString& target,
                             const std::vector<OccasionRecord>& removed, Where where) {
    const std::string name = upper_case(replacement_name.bytes());
    const auto it = m_replacements.find(name);
    // Only a file this table created replaces anything.
    if (it == m_replacements.end() || it->second->open_under_number)
        raise_error(error::file_not_found, "cannot replace a file with " + name + ": not written",
                    where);
    // Removed unless it replaces its target.
    const std::unique_ptr<Replacement> replacement = std::move(it->second);
    m_replacements.erase(it);
    const std::string target_name = upper_case(target.bytes());
    at_place(where, "replace", target_name,
             [&] { finish_replacing(*replacement->file, target_name, removed); });
}

void FileTable::finish_replacing(ReplacementFile& replacement, const std::string& target_name,
                                 const std::vector<OccasionRecord>& removed) {
    std::optional<LockedFile> target;
    std::string target_path;
    if (m_file_system.status_of(target_name, true)) {
        target.emplace(open_locked(target_name, OpenMode::Read));
        target_path = target->path;
    } else {
        target_path = place_of(target_name);
    }

    if (target) {
        const FileSystem::Handle handle = target->handle.get();
        const FileStatus present = m_file_system.status(handle);
        std::uint64_t length = m_file_system.status(replacement.handle()).size;
        const auto read_before = m_read_status.find(target_name);
        const bool read = read_before != m_read_status.end();
        if (read && !(present == read_before->second.status)) {
            // Another copy added or deleted meanwhile.
            length = write_merged_records(m_file_system, handle, present.size, replacement.handle(),
                                          removed, m_block_size);
        }
        // Bytes behind the end of data go along unchanged. A file read to
        // its length and unchanged since has none.
        if (!read || !read_before->second.read_to_length ||
            !(present == read_before->second.status)) {
            const DataEnd end = find_data_end(m_file_system, handle);
            if (end.hides_bytes)
                m_file_system.copy_range(handle, end.offset, end.length - end.offset,
                                         replacement.handle(), length);
        }
        m_file_system.set_mode_and_owner(replacement.handle(), present);
    }
    replacement.commit(target_path);
    m_read_status.erase(target_name);
}

std::vector<OccasionRecord> FileTable::add_records(const BasicString& target,
                                                   const RecordChoice& choose, Where where) {
    if (target.empty()) raise_error(error::bad_file_name, where);
    return at_place(where, "add to", upper_case(target.bytes()), [&] {
        const std::string name = upper_case(target.bytes());
        // Nothing to add to a missing file: it is not created.
        if (!m_file_system.status_of(name, true) && choose({}).empty())
            return std::vector<OccasionRecord>{};
        const LockedFile locked = open_locked(name, OpenMode::ReadWriteCreate);
        finish_append_left_beside(locked.handle.get(), locked.path);
        return add_to_locked(locked.handle.get(), locked.path, choose);
    });
}

std::vector<OccasionRecord> FileTable::add_to_locked(FileSystem::Handle target,
                                                     const std::string& target_path,
                                                     const RecordChoice& choose) {
    // The reading stops at the end of data, so a reading to the file's
    // length found no end mark: the file is read once.
    const std::uint64_t length = m_file_system.status(target).size;
    std::vector<OccasionRecord> chosen;
    bool read_to_length = false;
    {
        HandleSource source(m_file_system, target, length);
        RecordReader reader(source, length, m_block_size);
        ReadRecords present(reader);
        chosen = choose(present);
        read_to_length = reader.read_to_length();
    }
    if (chosen.empty()) return chosen;
    const DataEnd end =
        read_to_length ? DataEnd{length, length, false} : find_data_end(m_file_system, target);
    std::string lines;
    for (const OccasionRecord& record : chosen) lines += encode_record_line(record);
    append_lines(target, target_path, end, lines);
    return chosen;
}

}  // namespace tamborix
