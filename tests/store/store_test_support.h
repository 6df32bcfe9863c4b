// Helpers of the occasion file tests: bytes in memory as a ByteSource, a
// private working directory, whole-file reads and writes, and catching the
// run-time error an operation raises.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_table.h"
#include "store/occasion_record.h"
#include "store/record_reader.h"
#include "support/occasion_lines.h"
#include "support/run_time_errors.h"
#include "support/temporary_directory.h"

namespace tamborix::test {

class MemorySource final : public ByteSource {
  public:
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes.begin(), bytes.end()) {}
    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) override;

  private:
    std::vector<char> m_bytes;  // exactly the bytes, so a read past them is caught
};

// What the program's reading loop sees: at_end_of_file before each record,
// then three fields; it stops at the end of data or at the first field the
// data ends inside (error 62).
struct ReadOutcome {
    std::vector<std::vector<std::string>> records;
    bool incomplete = false;  // the last record failed with error 62
    friend bool operator==(const ReadOutcome&, const ReadOutcome&) = default;
};
// The three fields of the next record, or nothing when the data ends inside it.
std::optional<std::vector<std::string>> read_fields(RecordReader& reader);
ReadOutcome read_all(RecordReader& reader);
ReadOutcome read_all(std::string_view bytes, std::size_t block_size);
std::string describe(const ReadOutcome& outcome);
inline void PrintTo(const ReadOutcome& outcome, std::ostream* out) {
    *out << describe(outcome);
}

// The run-time error number fn raises, or nothing when it returns.
using test_support::error_of;

OccasionRecord record(std::string_view name, std::string_view date, std::string_view occasion);
using test_support::record_line;

inline const BasicString occasion_file = "TAMBORIX";
inline const BasicString temporary_file = "TEMP$$$";
// The line of the record every suite starts from.
inline const std::string ann = record_line("ANN", "03/14", "NONE");

// A deletion as the program runs it, file 1 open to add, 2 read, 3 the new
// file: the records `removes` picks are left out, and `meanwhile` runs
// between the copy and the replacement.
void delete_records(FileTable& files, const std::function<bool(const OccasionRecord&)>& removes,
                    const std::function<void()>& meanwhile = {});

std::string file_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, std::string_view bytes);

// Runs each test in a fresh directory of its own as the working directory.
class InTemporaryDirectory : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    const std::filesystem::path& directory() const { return m_directory; }

  private:
    std::filesystem::path m_previous;
    std::optional<test_support::TemporaryDirectory> m_made;
    std::filesystem::path m_directory;
};

}  // namespace tamborix::test
