// The numbered files of the program: open under a small whole number, then
// read and write through that number. Every failure raises a run-time error
// with the number that names its cause.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <source_location>
#include <string>
#include <vector>

#include "runtime/basic_string.h"
#include "store/occasion_record.h"

namespace tamborix {

enum class FileMode { Input, Output, Append };

class OpenFile;

class FileTable {
  public:
    static constexpr std::size_t standard_block_size = 128;
    // Reads the same as the standard block, with far fewer reads.
    static constexpr std::size_t large_block_size = 64 * 1024;

    // A larger read-ahead block reads the same; tests compare the two.
    explicit FileTable(std::size_t read_block_size = standard_block_size);
    ~FileTable();  // closes what is still open, ignoring failures
    FileTable(const FileTable&) = delete;
    FileTable& operator=(const FileTable&) = delete;

    using Where = std::source_location;

    void open_file(int number, const BasicString& name, FileMode mode,
                   Where where = Where::current());
    bool at_end_of_file(int number, Where where = Where::current());
    BasicString read_field(int number, Where where = Where::current());
    OccasionRecord read_record(int number, Where where = Where::current());
    void write_record(int number, const OccasionRecord& record, Where where = Where::current());
    void close_file(int number, Where where = Where::current());
    void close_all_files(Where where = Where::current());
    // The end sequence: closes everything and ignores failures.
    void close_all_files_quietly() noexcept;

    void delete_file(const BasicString& name, Where where = Where::current());
    void rename_file(const BasicString& old_name, const BasicString& new_name,
                     Where where = Where::current());
    // Makes the replacement durable and renames it over the target in one
    // step: at every moment the target is either the old file or the new one.
    // When another copy of the program changed the target since this table
    // last opened it for reading, the replacement is first rebuilt from the
    // target's present records less `removed`, so that change is kept too.
    void replace_file(const BasicString& replacement, const BasicString& target,
                      const std::vector<OccasionRecord>& removed = {},
                      Where where = Where::current());

    static bool file_exists(const BasicString& name);

    // What a file looked like when it was opened for reading.
    struct Snapshot {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modified_ns = 0;
        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

  private:
    OpenFile& open_file_of(int number, Where where);
    // The file under the number, which must be open for reading.
    OpenFile& input_file_of(int number, Where where);
    void close_open_file(int number, OpenFile& file, Where where);
    void release_replacement(const std::string& name) noexcept;

    std::size_t m_block_size;
    std::map<int, std::unique_ptr<OpenFile>> m_files;
    std::map<int, unsigned long> m_open_order;  // number -> sequence, for closing newest first
    unsigned long m_next_sequence = 0;
    std::map<std::string, Snapshot> m_read_snapshots;  // by name
    // Written files kept open (and locked) after closing until they replace
    // another: name -> (path actually written, descriptor).
    std::map<std::string, std::pair<std::string, int>> m_replacements;
};

}  // namespace tamborix
