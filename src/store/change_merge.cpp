/*
 * Copies a file record by record into the replacement, leaving out one match for each removed
 * record. The lines kept are gathered until they fill at least a block, then written one piece
 * after another at the running offset. The final cut sets the length, so that nothing the
 * replacement held beyond it remains.
 */
#include "store/change_merge.h"

#include <algorithm>
#include <string>

#include "runtime/run_time_error.h"
#include "store/handle_source.h"
#include "store/record_grammar.h"
#include "store/record_line.h"
#include "store/record_reader.h"
#include "store/unfinished_data.h"

namespace tamborix {

namespace {
constexpr std::size_t piece_size = file_block_size;
}

std::uint64_t write_merged_records(FileSystem& file_system, FileSystem::Handle present,
                                   std::uint64_t present_length, FileSystem::Handle replacement,
                                   std::vector<OccasionRecord> removed, std::size_t block_size) {
    HandleSource source(file_system, present, present_length);
    RecordReader reader(source, present_length, block_size);
    std::uint64_t written = 0;
    std::string piece;
    const auto write_piece = [&] {
        file_system.write_at(replacement, written, piece);
        written += piece.size();
        piece.clear();
    };
    OccasionRecord record;
    while (!reader.at_end_of_data()) {
        if (!read_record_into(reader, record))
            throw FileFailure(error::input_past_end, unfinished_data_reason(reader));
        const std::string line = encode_record_line(record);
        // Equality is judged on the encoded lines. A match leaves the list, so one removal drops
        // one copy: of two equal records the first goes and the second stays.
        const auto gone = std::find_if(removed.begin(), removed.end(), [&](const auto& r) {
            return encode_record_line(r) == line;
        });
        if (gone != removed.end()) {
            removed.erase(gone);
            continue;
        }
        piece += line;
        if (piece.size() >= piece_size) write_piece();
    }
    if (!piece.empty()) write_piece();
    file_system.cut(replacement, written);
    return written;
}

}  // namespace tamborix
