// The numbered files of the program: open under a small whole number, then
// read and write through that number. Every failure raises a run-time error
// with the number that names its cause.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <source_location>

#include "runtime/basic_string.h"
#include "store/occasion_record.h"

namespace tamborix {

enum class FileMode { Input, Output, Append };

class OpenFile;

class FileTable {
public:
    static constexpr std::size_t standard_block_size = 128;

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
    void replace_file(const BasicString& replacement, const BasicString& target,
                      Where where = Where::current());

    static bool file_exists(const BasicString& name);

private:
    std::size_t m_block_size;
    std::map<int, std::unique_ptr<OpenFile>> m_files;
    std::map<int, unsigned long> m_open_order;  // number -> sequence, for closing newest first
    unsigned long m_next_sequence = 0;
};

}  // namespace tamborix
