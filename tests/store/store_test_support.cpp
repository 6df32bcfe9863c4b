/*
 * Turns record data in memory into outcomes that tests can compare and print, runs a deletion
 * through a FileTable, and carries whole files to and from strings. read_all drives a reader
 * through read_fields until the data ends or breaks off, and describe shows the result on one
 * line. The fixture changes the working directory, which belongs to the whole process, so tests
 * using it must not run side by side in one process.
 */
#include "store_test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "runtime/run_time_error.h"

namespace tamborix::test {

std::size_t MemorySource::read_at(std::uint64_t offset, char* buffer, std::size_t size) {
    // Checked first so that the subtraction below cannot wrap around for an offset past the end.
    if (offset >= m_bytes.size()) return 0;
    const std::size_t n = std::min<std::size_t>(size, m_bytes.size() - offset);
    std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(offset), n, buffer);
    return n;
}

std::optional<std::vector<std::string>> read_fields(RecordReader& reader) {
    std::vector<std::string> fields;
    for (int i = 0; i < 3; ++i) {
        auto field = reader.read_field();
        // Fields already read are dropped, so an incomplete record adds nothing to the outcome.
        if (!field) return std::nullopt;
        fields.push_back(field->str());
    }
    return fields;
}

ReadOutcome read_all(RecordReader& reader) {
    ReadOutcome outcome;
    // The end is asked for only between records, so data that stops inside one counts as
    // incomplete, not as the end.
    while (!reader.at_end_of_data()) {
        auto fields = read_fields(reader);
        if (!fields) {
            outcome.incomplete = true;
            return outcome;
        }
        outcome.records.push_back(std::move(*fields));
    }
    // The end of data is never consumed: it is met again.
    EXPECT_FALSE(reader.read_field().has_value());
    EXPECT_TRUE(reader.at_end_of_data());
    return outcome;
}

ReadOutcome read_all(std::string_view bytes, std::size_t block_size) {
    MemorySource source(bytes);
    RecordReader reader(source, bytes.size(), block_size);
    return read_all(reader);
}

namespace {
// Bytes as printable text; long runs of one byte as the byte and a count.
std::string visible(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const char c = bytes[i];
        std::size_t run = 1;
        while (i + run < bytes.size() && bytes[i + run] == c) ++run;
        const auto u = static_cast<unsigned char>(c);
        char shown[8];
        // Backslash and star are escaped too, since they mark escapes and counts in the output.
        if (u >= 0x20 && u < 0x7f && c != '\\' && c != '*')
            std::snprintf(shown, sizeof shown, "%c", c);
        else
            std::snprintf(shown, sizeof shown, "\\x%02x", u);
        // Ten bytes of 0x1a print as \x1a*10, while a run of seven is written out byte by byte.
        if (run >= 8) {
            out += shown + std::string("*") + std::to_string(run);
            i += run;
        } else {
            out += shown;
            ++i;
        }
    }
    return out;
}
}  // namespace

std::string describe(const ReadOutcome& outcome) {
    std::ostringstream out;
    for (const auto& fields : outcome.records) {
        out << '[';
        for (std::size_t i = 0; i < fields.size(); ++i) out << (i ? "|" : "") << visible(fields[i]);
        out << "] ";
    }
    out << (outcome.incomplete ? "error 62" : "end");
    return out.str();
}

OccasionRecord record(std::string_view name, std::string_view date, std::string_view occasion) {
    return {BasicString(name), BasicString(date), BasicString(occasion)};
}

void delete_records(FileTable& files, const std::function<bool(const OccasionRecord&)>& removes,
                    const std::function<void()>& meanwhile) {
    files.open_file(1, occasion_file, FileMode::Append);
    files.open_replacement(3, temporary_file, occasion_file);
    files.open_file(2, occasion_file, FileMode::Input);
    std::vector<OccasionRecord> removed;
    while (!files.at_end_of_file(2)) {
        const OccasionRecord r = files.read_record(2);
        if (removes(r))
            removed.push_back(r);
        else
            files.write_record(3, r);
    }
    // All three numbers are closed before the replacement, so meanwhile runs with none of them
    // open in this table.
    files.close_file(1);
    files.close_file(2);
    files.close_file(3);
    if (meanwhile) meanwhile();
    files.replace_file(temporary_file, occasion_file, removed);
}

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // An unreadable file fails the test without ending it, and the caller gets an empty string.
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // ASSERT_TRUE returns from this function only; the calling test goes on after a failed write.
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

void InTemporaryDirectory::SetUp() {
    m_previous = std::filesystem::current_path();
    m_made.emplace();
    m_directory = m_made->path();
    std::filesystem::current_path(m_directory);
}

void InTemporaryDirectory::TearDown() {
    // Goes back first, so the process is no longer inside the directory when its owner is
    // destroyed.
    std::filesystem::current_path(m_previous);
    m_made.reset();
}

}  // namespace tamborix::test
