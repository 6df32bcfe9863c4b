// The numbered files over POSIX calls.
//
// Two copies of the program may work on the same occasion file. The rules
// that keep every record:
// - Appending takes an exclusive flock on the file for the one write and its
//   flush, and first makes sure the open file is still the one of that name
//   (a deletion in the other copy may have renamed a new file over it); if
//   not, it opens the name again. The append point is found afresh under the
//   lock, so the other copy's lines are never overwritten or cut.
// - A file opened for reading is looked at under a shared lock, so its
//   length at open ends on a whole line, and reading never goes past it.
// - A replacement (the deletion's temporary file) is locked while it is
//   written and until it replaces the target; a second deletion at the same
//   time writes its own private temporary file instead of sharing it.
// - A replacement's lines are written in large pieces: it has to be whole and
//   durable only when it replaces its target, which flushes it once.
// - Replacing locks the target, and if the target changed since it was read,
//   rebuilds the replacement from the target's present records first.
// No lock is held while the user is asked anything.
#include "store/file_table.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "runtime/run_time_error.h"
#include "runtime/termination.h"
#include "store/os_error.h"
#include "store/record_line.h"
#include "store/record_reader.h"

namespace tamborix {

namespace {

constexpr unsigned char end_mark = 0x1a;
constexpr std::int64_t append_search = 256;

[[noreturn]] void raise_os_error(int errno_value, FileOperation operation,
                                 std::source_location where) {
    raise_error(error_number_for(errno_value, operation), where);
}

std::string upper_case(std::string_view name) {
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

int open_retrying(const char* path, int flags, mode_t mode = 0666) {
    int fd;
    do fd = ::open(path, flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Locks are held only for one change, so waits are short; a termination
// signal still ends one.
void lock_retrying(int fd, int operation) {
    while (::flock(fd, operation) != 0 && errno == EINTR) throw_if_termination_requested();
}

FileTable::Snapshot snapshot_of(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether fd is still the file that path names.
bool still_named(int fd, const std::string& path) {
    struct stat open_st {
    }, named_st{};
    return ::fstat(fd, &open_st) == 0 && ::stat(path.c_str(), &named_st) == 0 &&
           same_file(open_st, named_st);
}

// Writes all bytes at offset; on failure returns the errno.
int write_all_at(int fd, std::string_view bytes, std::int64_t offset) {
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return 0;
}

// The offset of the first byte 26 in the last 256 bytes, else the length.
std::int64_t find_append_point(int fd, std::source_location where) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) raise_os_error(errno, FileOperation::Read, where);
    const std::int64_t length = st.st_size;
    const std::int64_t start = std::max<std::int64_t>(0, length - append_search);
    char tail[append_search];
    std::int64_t got = 0;
    while (got < length - start) {
        const ssize_t n =
            ::pread(fd, tail + got, static_cast<std::size_t>(length - start - got), start + got);
        if (n < 0) {
            if (errno == EINTR) continue;
            raise_os_error(errno, FileOperation::Read, where);
        }
        if (n == 0) break;
        got += n;
    }
    for (std::int64_t i = 0; i < got; ++i)
        if (static_cast<unsigned char>(tail[i]) == end_mark) return start + i;
    return start + got;
}

// Reads a file, never past its length when it was opened.
class DescriptorSource final : public ByteSource {
  public:
    DescriptorSource(int fd, std::uint64_t limit) : m_fd(fd), m_limit(limit) {}
    void set_where(std::source_location where) { m_where = where; }

    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) override {
        if (offset >= m_limit) return 0;
        size = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_limit - offset));
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n =
                ::pread(m_fd, buffer + got, size - got, static_cast<off_t>(offset + got));
            if (n < 0) {
                if (errno == EINTR) continue;
                raise_os_error(errno, FileOperation::Read, m_where);
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        return got;
    }

  private:
    int m_fd;
    std::uint64_t m_limit;
    std::source_location m_where = std::source_location::current();
};

constexpr std::size_t output_buffer_size = 64 * 1024;

}  // namespace

class OpenFile;
namespace {

// Writes the lines an Output file holds back; on failure none of them stays
// in the file, so it always ends on a whole line.
void write_out(OpenFile& file, std::source_location where);

}  // namespace

class OpenFile {
  public:
    OpenFile(FileMode mode, std::string path, int fd) : mode(mode), path(std::move(path)), fd(fd) {}
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    FileMode mode;
    std::string path;
    int fd;
    std::int64_t position = 0;
    // Output only: whole lines not yet written, which go at position. They
    // need to be durable only together, when the file replaces another.
    std::string unwritten;
    std::unique_ptr<DescriptorSource> source;
    std::unique_ptr<RecordReader> reader;
};

namespace {

void write_out(OpenFile& file, std::source_location where) {
    if (file.unwritten.empty()) return;
    if (const int err = write_all_at(file.fd, file.unwritten, file.position); err != 0) {
        [[maybe_unused]] const int cut = ::ftruncate(file.fd, file.position);
        file.unwritten.clear();
        raise_os_error(err, FileOperation::Write, where);
    }
    file.position += static_cast<std::int64_t>(file.unwritten.size());
    file.unwritten.clear();
}

}  // namespace

FileTable::FileTable(std::size_t read_block_size) : m_block_size(read_block_size) {}

FileTable::~FileTable() {
    close_all_files_quietly();
}

OpenFile& FileTable::open_file_of(int number, Where where) {
    const auto it = m_files.find(number);
    if (it == m_files.end()) raise_error(error::bad_file_number, where);
    return *it->second;
}

bool FileTable::file_exists(const BasicString& name) {
    struct stat st {};
    return ::stat(upper_case(name.bytes()).c_str(), &st) == 0;
}

void FileTable::open_file(int number, const BasicString& name, FileMode mode, Where where) {
    if (name.empty()) raise_error(error::bad_file_name, where);
    if (number < 1 || number > 255) raise_error(error::bad_file_number, where);
    if (m_files.contains(number)) raise_error(error::file_already_open, where);
    std::string path = upper_case(name.bytes());

    std::unique_ptr<OpenFile> file;
    switch (mode) {
        case FileMode::Input: {
            const int fd = open_retrying(path.c_str(), O_RDONLY);
            if (fd < 0) raise_os_error(errno, FileOperation::OpenExisting, where);
            file = std::make_unique<OpenFile>(mode, path, fd);
            struct stat st {};
            lock_retrying(fd, LOCK_SH);
            const int status = ::fstat(fd, &st);
            lock_retrying(fd, LOCK_UN);
            if (status != 0) raise_os_error(errno, FileOperation::Read, where);
            if (S_ISDIR(st.st_mode)) raise_error(error::access_denied, where);
            m_read_snapshots[path] = snapshot_of(st);
            file->source =
                std::make_unique<DescriptorSource>(fd, static_cast<std::uint64_t>(st.st_size));
            file->source->set_where(where);
            file->reader = std::make_unique<RecordReader>(
                *file->source, static_cast<std::uint64_t>(st.st_size), m_block_size);
            break;
        }
        case FileMode::Output: {
            release_replacement(path);
            // Never through a symbolic link planted under the name.
            int fd = open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW);
            if (fd < 0) raise_os_error(errno, FileOperation::Create, where);
            // Once locked, the file must still be the one of that name: a
            // deletion in another copy may just have renamed it over its
            // target, and emptying it then would empty that target.
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !still_named(fd, path)) {
                // Another copy is writing its replacement under this name.
                ::close(fd);
                path += "." + std::to_string(::getpid());
                fd = open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW);
                if (fd < 0) raise_os_error(errno, FileOperation::Create, where);
                lock_retrying(fd, LOCK_EX);
            }
            file = std::make_unique<OpenFile>(mode, path, fd);
            if (::ftruncate(fd, 0) != 0) raise_os_error(errno, FileOperation::Write, where);
            m_replacements[upper_case(name.bytes())] = {path, -1};
            break;
        }
        case FileMode::Append: {
            const int fd = open_retrying(path.c_str(), O_RDWR | O_CREAT);
            if (fd < 0) raise_os_error(errno, FileOperation::Create, where);
            file = std::make_unique<OpenFile>(mode, path, fd);
            lock_retrying(fd, LOCK_EX);
            file->position = find_append_point(fd, where);
            lock_retrying(fd, LOCK_UN);
            break;
        }
    }
    m_files[number] = std::move(file);
    m_open_order[number] = m_next_sequence++;
}

OpenFile& FileTable::input_file_of(int number, Where where) {
    OpenFile& file = open_file_of(number, where);
    if (file.mode != FileMode::Input) raise_error(error::bad_file_mode, where);
    file.source->set_where(where);
    return file;
}

bool FileTable::at_end_of_file(int number, Where where) {
    return input_file_of(number, where).reader->at_end_of_data();
}

BasicString FileTable::read_field(int number, Where where) {
    BasicString field;
    OpenFile& file = input_file_of(number, where);
    if (!file.reader->read_field_into(field)) raise_error(error::input_past_end, where);
    return field;
}

OccasionRecord FileTable::read_record(int number, Where where) {
    OpenFile& file = input_file_of(number, where);
    OccasionRecord record;
    for (BasicString* field : {&record.name, &record.date, &record.occasion})
        if (!file.reader->read_field_into(*field)) raise_error(error::input_past_end, where);
    return record;
}

void FileTable::write_record(int number, const OccasionRecord& record, Where where) {
    OpenFile& file = open_file_of(number, where);
    if (file.mode == FileMode::Input) raise_error(error::bad_file_mode, where);
    const std::string line = encode_record_line(record);

    if (file.mode == FileMode::Output) {
        file.unwritten += line;
        if (file.unwritten.size() >= output_buffer_size) write_out(file, where);
        return;
    }

    lock_retrying(file.fd, LOCK_EX);
    while (!still_named(file.fd, file.path)) {
        const int fd = open_retrying(file.path.c_str(), O_RDWR | O_CREAT);
        if (fd < 0) {
            const int err = errno;
            lock_retrying(file.fd, LOCK_UN);
            raise_os_error(err, FileOperation::Create, where);
        }
        ::close(file.fd);
        file.fd = fd;
        lock_retrying(file.fd, LOCK_EX);
    }
    // A stale end mark, and what follows it, gives way to the new line.
    const std::int64_t start = find_append_point(file.fd, where);
    int err = 0;
    struct stat st {};
    if (::fstat(file.fd, &st) == 0 && start < st.st_size && ::ftruncate(file.fd, start) != 0)
        err = errno;
    if (err == 0) err = write_all_at(file.fd, line, start);
    if (err == 0 && ::fdatasync(file.fd) != 0 && errno != EINVAL) err = errno;
    if (err != 0) {
        [[maybe_unused]] const int cut = ::ftruncate(file.fd, start);
        lock_retrying(file.fd, LOCK_UN);
        raise_os_error(err, FileOperation::Write, where);
    }
    file.position = start + static_cast<std::int64_t>(line.size());
    lock_retrying(file.fd, LOCK_UN);
}

void FileTable::close_open_file(int number, OpenFile& file, Where where) {
    int err = 0;
    if (file.mode == FileMode::Output) {
        try {
            write_out(file, where);
        } catch (...) {
            m_files.erase(number);
            m_open_order.erase(number);
            throw;
        }
        if (::ftruncate(file.fd, file.position) != 0) err = errno;
        // Kept open, and so locked, until it replaces its target.
        for (auto& [name, replacement] : m_replacements)
            if (replacement.first == file.path && replacement.second < 0) {
                replacement.second = file.fd;
                file.fd = -1;
            }
    } else if (file.mode == FileMode::Append) {
        // A stale end mark the append point sat on goes, with what follows.
        lock_retrying(file.fd, LOCK_EX);
        if (still_named(file.fd, file.path)) {
            struct stat st {};
            const std::int64_t point = find_append_point(file.fd, where);
            if (::fstat(file.fd, &st) == 0 && point < st.st_size &&
                ::ftruncate(file.fd, point) != 0)
                err = errno;
        }
        lock_retrying(file.fd, LOCK_UN);
    }
    if (file.fd >= 0 && ::close(file.fd) != 0 && errno != EINTR && err == 0) err = errno;
    file.fd = -1;
    m_files.erase(number);
    m_open_order.erase(number);
    if (err != 0) raise_os_error(err, FileOperation::Close, where);
}

void FileTable::close_file(int number, Where where) {
    const auto it = m_files.find(number);
    if (it == m_files.end()) return;
    close_open_file(number, *it->second, where);
}

void FileTable::close_all_files(Where where) {
    while (!m_open_order.empty()) {
        const auto newest =
            std::max_element(m_open_order.begin(), m_open_order.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        const int number = newest->first;
        close_open_file(number, *m_files.at(number), where);
    }
    for (auto& [name, replacement] : m_replacements)
        if (replacement.second >= 0) ::close(replacement.second);
    m_replacements.clear();
}

void FileTable::close_all_files_quietly() noexcept {
    try {
        close_all_files();
    } catch (...) {
        m_files.clear();
        m_open_order.clear();
        for (auto& [name, replacement] : m_replacements)
            if (replacement.second >= 0) ::close(replacement.second);
        m_replacements.clear();
    }
}

void FileTable::release_replacement(const std::string& name) noexcept {
    const auto it = m_replacements.find(name);
    if (it == m_replacements.end()) return;
    if (it->second.second >= 0) ::close(it->second.second);
    m_replacements.erase(it);
}

void FileTable::delete_file(const BasicString& name, Where where) {
    if (name.empty()) raise_error(error::illegal_argument, where);
    if (::unlink(name.str().c_str()) != 0) raise_os_error(errno, FileOperation::Delete, where);
}

void FileTable::rename_file(const BasicString& old_name, const BasicString& new_name, Where where) {
    for (const BasicString* name : {&old_name, &new_name}) {
        if (name->size() > 127 || name->bytes().find_first_of("?*") != std::string_view::npos)
            raise_error(error::bad_file_name, where);
    }
    struct stat st {};
    if (::lstat(old_name.str().c_str(), &st) != 0)
        raise_os_error(errno, FileOperation::Rename, where);
    if (::renameat2(AT_FDCWD, old_name.str().c_str(), AT_FDCWD, new_name.str().c_str(),
                    RENAME_NOREPLACE) != 0)
        raise_os_error(errno, FileOperation::Rename, where);
}

void FileTable::replace_file(const BasicString& replacement, const BasicString& target,
                             const std::vector<OccasionRecord>& removed, Where where) {
    const std::string replacement_name = upper_case(replacement.bytes());
    const std::string target_path = upper_case(target.bytes());
    std::string replacement_path = replacement_name;
    int replacement_fd = -1;
    if (const auto it = m_replacements.find(replacement_name); it != m_replacements.end()) {
        replacement_path = it->second.first;
        replacement_fd = it->second.second;
        it->second.second = -1;
        m_replacements.erase(it);
    }
    if (replacement_fd < 0) {
        replacement_fd = open_retrying(replacement_path.c_str(), O_RDWR | O_NOFOLLOW);
        if (replacement_fd < 0) raise_os_error(errno, FileOperation::OpenExisting, where);
    }
    struct Descriptors {
        int replacement, target = -1;
        ~Descriptors() {
            if (target >= 0) ::close(target);
            ::close(replacement);
        }
    } fds{replacement_fd};

    // Lock the file the target name stands for, as it stands once locked.
    for (;;) {
        fds.target = open_retrying(target_path.c_str(), O_RDONLY);
        if (fds.target < 0) {
            if (errno != ENOENT) raise_os_error(errno, FileOperation::OpenExisting, where);
            break;
        }
        lock_retrying(fds.target, LOCK_EX);
        if (still_named(fds.target, target_path)) break;
        ::close(fds.target);
        fds.target = -1;
    }

    struct stat target_st {};
    const auto read_before = m_read_snapshots.find(target_path);
    if (fds.target >= 0 && ::fstat(fds.target, &target_st) == 0 &&
        read_before != m_read_snapshots.end() && !(snapshot_of(target_st) == read_before->second)) {
        // Another copy added or deleted meanwhile: start again from what the
        // target holds now, less the records deleted here.
        std::vector<OccasionRecord> to_remove = removed;
        if (::ftruncate(fds.replacement, 0) != 0)
            raise_os_error(errno, FileOperation::Write, where);
        DescriptorSource source(fds.target, static_cast<std::uint64_t>(target_st.st_size));
        source.set_where(where);
        RecordReader reader(source, static_cast<std::uint64_t>(target_st.st_size), m_block_size);
        std::int64_t position = 0;
        while (!reader.at_end_of_data()) {
            OccasionRecord record;
            for (BasicString* field : {&record.name, &record.date, &record.occasion}) {
                auto value = reader.read_field();
                if (!value) raise_error(error::input_past_end, where);
                *field = std::move(*value);
            }
            const auto gone = std::find_if(to_remove.begin(), to_remove.end(), [&](const auto& r) {
                return encode_record_line(r) == encode_record_line(record);
            });
            if (gone != to_remove.end()) {
                to_remove.erase(gone);
                continue;
            }
            const std::string line = encode_record_line(record);
            if (const int err = write_all_at(fds.replacement, line, position); err != 0)
                raise_os_error(err, FileOperation::Write, where);
            position += static_cast<std::int64_t>(line.size());
        }
    }

    if (::fdatasync(fds.replacement) != 0 && errno != EINVAL)
        raise_os_error(errno, FileOperation::Write, where);
    if (::rename(replacement_path.c_str(), target_path.c_str()) != 0)
        raise_os_error(errno, FileOperation::Rename, where);
    m_read_snapshots.erase(target_path);
    const int directory = open_retrying(".", O_RDONLY | O_DIRECTORY);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
}

}  // namespace tamborix
