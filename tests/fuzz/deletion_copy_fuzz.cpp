// Any bytes as an occasion file, any name and any block size: the
// deletion's copy, which passes the lines of names it cannot offer across
// as they are and copies a kept line's bytes when they are its record's,
// writes the same new file, and fails at the same record, as reading every
// record and writing each kept one afresh.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/run_time_error.h"
#include "store/file_table.h"
#include "store/simulated_disk.h"

namespace {

using tamborix::BasicString;
using tamborix::FileMode;
using tamborix::FileTable;
using tamborix::OccasionRecord;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

constexpr std::size_t compared_bytes = 3;

struct Outcome {
    std::string new_file;
    std::vector<std::string> left_out;  // the names of the records offered
    int error = 0;                      // the run-time error that ended the copy
    bool operator==(const Outcome&) const = default;
};

Outcome copy(std::string_view file, std::size_t block_size, const BasicString& wanted, bool fast) {
    tamborix::test::SimulatedDisk disk({{"TAMBORIX", std::string(file)}});
    FileTable files(disk, block_size);
    Outcome outcome;
    try {
        files.open_replacement(3, "TEMP$$$", "TAMBORIX");
        files.open_file(2, "TAMBORIX", FileMode::Input);
        OccasionRecord record;
        for (std::size_t records = 0;; ++records) {
            if (records > file.size()) fail("a record took no byte");
            if (fast) files.copy_records_not_named(2, 3, wanted, compared_bytes);
            if (files.at_end_of_file(2)) break;
            files.read_record_into(2, record);
            if (record.name.bytes().substr(0, compared_bytes) == wanted.bytes()) {
                outcome.left_out.push_back(record.name.str());
            } else if (fast) {
                files.copy_record(2, 3, record);
            } else {
                files.write_record(3, record);
            }
        }
        files.close_file(2);
        files.close_file(3);
    } catch (const tamborix::RunTimeError& error) {
        outcome.error = error.number();
        return outcome;
    }
    outcome.new_file = disk.visible_files().at("TEMP$$$");
    return outcome;
}

}  // namespace

// The first byte chooses the block size, the second the name's length (0
// to 3) and the bytes after it the name; the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The simulated disk copies a file at every read: small files only.
    if (size < 2 || size > 1 << 13) return 0;
    const std::size_t block_size = data[0] == 255 ? 65536 : data[0] + 1u;
    const std::size_t name_length = std::min<std::size_t>(data[1] % 4, size - 2);
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const BasicString wanted(all.substr(2, name_length));
    const std::string_view file = all.substr(2 + name_length);
    if (!(copy(file, block_size, wanted, true) == copy(file, block_size, wanted, false)))
        fail("the fast copy differs from writing every kept record afresh");
    return 0;
}
