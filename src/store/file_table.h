// The numbered files of the program: open under a small whole number, then
// read and write through that number. Every failure raises a run-time error
// with the number that names its cause, at the caller's place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "runtime/basic_string.h"
#include "store/data_end.h"
#include "store/file_system.h"
#include "store/lock_wait.h"
#include "store/occasion_record.h"
#include "store/present_records.h"
#include "store/record_grammar.h"

namespace tamborix {

enum class FileMode { Input, Output, Append };

class OpenFile;
class ReplacementFile;

// The program's own scratch name, beside the occasion file: the deletion's
// new file, and the record of an append under way.
inline constexpr const char* redo_file_name = "TEMP$$$";

class FileTable {
  public:
    static constexpr std::size_t standard_block_size = 128;
    // Reads the same as the standard block, with far fewer reads.
    static constexpr std::size_t large_block_size = file_block_size;

    // On the process's own file system. A larger read-ahead block reads the
    // same; tests compare the two.
    explicit FileTable(std::size_t read_block_size = standard_block_size);
    FileTable(FileSystem& file_system, std::size_t read_block_size);
    ~FileTable();  // closes what is still open, ignoring failures
    FileTable(const FileTable&) = delete;
    FileTable& operator=(const FileTable&) = delete;

    // How waits for another copy's lock are spent and ended.
    void set_lock_wait(LockWait& wait) { m_lock_wait = &wait; }

    using Where = std::source_location;

    // Output opens a new file of that name in the working directory, made by
    // this table, which replace_file later renames over its target.
    void open_file(int number, const BasicString& name, FileMode mode,
                   Where where = Where::current());
    // The same, the new file made beside the file `target` names (where the
    // kernel finds it when that is a symbolic link; a link to nothing is
    // refused), so that it can replace it.
    void open_replacement(int number, const BasicString& name, const BasicString& target,
                          Where where = Where::current());
    bool at_end_of_file(int number, Where where = Where::current());
    OccasionRecord read_record(int number, Where where = Where::current());
    // The same into a record whose strings are reused from record to record.
    void read_record_into(int number, OccasionRecord& record, Where where = Where::current());
    // Passes over records that cannot be of `month` without reading their
    // fields: the records read after it are those a listing of `month`
    // would show, and reading every record would not fail before them.
    void pass_records_outside_month(int number, const BasicString& month,
                                    Where where = Where::current());
    // The same, the month's records in the written form handed to `of_month`
    // as their lines and passed too: what is read after it is in another form.
    void pass_records_outside_month(int number, const BasicString& month,
                                    const PresentRecords::WrittenLine& of_month,
                                    Where where = Where::current());
    // The same for records whose date is in none of the months, bit m for
    // month m, stopping also at every record dated no day of the calendar:
    // what is read after it may fall in one of them, or name no day.
    void pass_days_outside_months(int number, std::uint16_t months, Where where = Where::current());
    // Hands on every record `number` reads from where it stands to the end
    // of data, as PresentRecords::each does: one in the written form as its
    // line, unbuilt, any other read into fields.
    void each_record(int number, const PresentRecords::WrittenLine& written,
                     const PresentRecords::ReadRecord& read, Where where = Where::current());
    void write_record(int number, const OccasionRecord& record, Where where = Where::current());
    // Writes `record`, the one just read from `from`, to `to` as
    // write_record does; when its line was read exactly as writing it gives,
    // those bytes are copied as they are instead of being built again.
    void copy_record(int from, int to, const OccasionRecord& record,
                     Where where = Where::current());
    // Copies the records `from` reads next to `to` as copy_record would,
    // without reading their fields, while their names' first `width` bytes
    // (the whole name when shorter) are not `prefix`; stops at the first
    // record whose name begins so, or that must be read to be copied.
    // Copies nothing unless `to` is open for Output.
    void copy_records_not_named(int from, int to, const BasicString& prefix, std::size_t width,
                                Where where = Where::current());
    void close_file(int number, Where where = Where::current());
    // Also removes every new file that has not replaced its target.
    void close_all_files(Where where = Where::current());
    // The end sequence: closes everything and ignores failures.
    void close_all_files_quietly() noexcept;

    // Makes the replacement, written and closed under `replacement`, durable
    // and renames it over the file `target` names in one step: at every
    // moment that file is either the old one or the new one. When another
    // copy of the program changed it since this table last opened it for
    // reading, the replacement is first rebuilt from its present records
    // less `removed`, so that change is kept too.
    void replace_file(const BasicString& replacement, const BasicString& target,
                      const std::vector<OccasionRecord>& removed = {},
                      Where where = Where::current());

    // An append writes its lines at the file's append point in place, made
    // durable, with a record of them beside it while it is under way (see
    // file_table.cpp); every open of a file finishes by one left there.

    // Adds records to the file `target` names as one change: under the
    // file's exclusive lock, `choose` is given the records it holds, as they
    // are read, and returns those to add; their lines are appended as one,
    // as an add appends its line (before an end mark hiding bytes). A
    // missing file is created when there is something to add. Returns the
    // records added.
    // A failure or an abandon while the lines are written leaves the old
    // file as it was. After a power cut or a kill at any moment the file is
    // the old one or the new one whole once the next open has finished by
    // the record; before that open it may hold part of the lines.
    using RecordChoice = tamborix::RecordChoice;
    std::vector<OccasionRecord> add_records(const BasicString& target, const RecordChoice& choose,
                                            Where where = Where::current());

    bool file_exists(const BasicString& name);

  private:
    struct Replacement;
    struct LockedFile;

    void open_input(int number, const std::string& path);
    void open_append(int number, const std::string& path);
    void open_output(int number, const std::string& name, const std::string& directory,
                     const std::string& target_path);
    OpenFile& open_file_of(int number, Where where);
    OpenFile& input_file_of(int number, Where where);
    void close_open_file(int number, Where where);
    void write_out(OpenFile& file);
    void hold_back(OpenFile& file, std::string_view lines);
    void write_at_position(OpenFile& file, std::string_view lines);
    void append_line(OpenFile& file, const std::string& line);
    std::optional<DataEnd> append_lines(FileSystem::Handle target, const std::string& target_path,
                                        const DataEnd& end, const std::string& lines);
    bool append_with_link(FileSystem::Handle target, const std::string& target_path,
                          const DataEnd& end, const std::string& lines);
    void append_by_copy(FileSystem::Handle target, const std::string& target_path,
                        const DataEnd& end, const std::string& lines);
    void lock(FileSystem::Handle handle, LockKind kind);
    bool still_named(FileSystem::Handle handle, const std::string& path);
    LockedFile open_locked(const std::string& name, OpenMode mode);
    void finish_append_before_reading(FileSystem::Handle handle, const std::string& name);
    void finish_append_for(const std::string& path);
    void finish_append_left_beside(FileSystem::Handle target, const std::string& target_path);
    void apply_redo_left_beside(FileSystem::Handle target, const std::string& target_path,
                                const std::string& path);
    void judge_append_left_beside(FileSystem::Handle target, const std::string& target_path,
                                  const std::string& path);
    DataEnd data_end_of(FileSystem::Handle handle, const std::string& name);
    std::string bytes_before(FileSystem::Handle handle, std::uint64_t offset);
    void finish_replacing(ReplacementFile& replacement, const std::string& target_name,
                          const std::vector<OccasionRecord>& removed);
    std::vector<OccasionRecord> add_to_locked(FileSystem::Handle target,
                                              const std::string& target_path,
                                              const RecordChoice& choose);
    std::string opened_path(FileSystem::Handle handle, const std::string& name);
    std::string place_of(const std::string& name);

    FileSystem& m_file_system;
    LockWait* m_lock_wait;
    std::size_t m_block_size;
    std::map<int, std::unique_ptr<OpenFile>> m_files;
    std::map<int, unsigned long> m_open_order;  // number -> sequence, for closing newest first
    unsigned long m_next_sequence = 0;
    struct ReadStatus {
        FileStatus status;
        bool read_to_length = false;  // read whole, so without an end mark
    };
    std::map<std::string, ReadStatus> m_read_status;  // how each file looked when read, by name
    std::map<std::string, std::unique_ptr<Replacement>> m_replacements;  // by the name opened
    // Where each file's data ended when this table last read or changed it,
    // valid while the file looks the same, so that an add needs no reading.
    struct KnownEnd {
        FileStatus status;
        DataEnd end;
    };
    std::map<std::string, KnownEnd> m_known_ends;  // by name
};

}  // namespace tamborix
