#include "store/unfinished_data.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "store/record_grammar.h"

namespace tamborix {

namespace {

// The numbers of the lines offsets are on, for offsets that never go back:
// CR LF, a lone CR and a lone LF each end a line, as an editor shows them.
class LineNumbers {
  public:
    LineNumbers(ByteSource& source, std::uint64_t length) : m_source(source), m_length(length) {}

    long line_at(std::uint64_t offset) {
        while (m_offset < offset) {
            const std::size_t index = static_cast<std::size_t>(m_offset - m_piece_offset);
            if (index >= m_piece.size() && !read_piece()) break;
            const char byte = m_piece[static_cast<std::size_t>(m_offset - m_piece_offset)];
            if (byte == '\r' || (byte == '\n' && m_previous != '\r')) ++m_line_ends;
            m_previous = byte;
            ++m_offset;
        }
        return m_line_ends + 1;
    }

  private:
    bool read_piece() {
        m_piece.resize(static_cast<std::size_t>(
            std::min<std::uint64_t>(file_block_size, m_length - std::min(m_offset, m_length))));
        m_piece_offset = m_offset;
        m_piece.resize(m_source.read_at(m_offset, m_piece.data(), m_piece.size()));
        return !m_piece.empty();
    }

    ByteSource& m_source;
    std::uint64_t m_length;
    std::vector<char> m_piece;
    std::uint64_t m_piece_offset = 0;
    std::uint64_t m_offset = 0;  // the next byte to count
    long m_line_ends = 0;
    char m_previous = 0;
};

std::string line_text(long line) {
    return "line " + std::to_string(line);
}

// A line that is not one record: its fields, the first of them empty or not.
std::string irregular_line(long line, int fields, bool first_empty) {
    if (fields == 1 && first_empty) return line_text(line) + " is empty";
    if (fields == 1) return line_text(line) + " has one field";
    if (fields == 2) return line_text(line) + " has two fields";
    if (fields == 3) return line_text(line) + " is not finished";
    return line_text(line) + " has " + std::to_string(fields) + " fields";
}

}  // namespace

std::string unfinished_data_reason(const RecordReader& failed) {
    ByteSource& source = failed.source();
    RecordReader reader(source, failed.length_at_open(), file_block_size);
    LineNumbers lines(source, failed.length_at_open());
    long line = 0;  // the line of the last field read, and its fields
    int fields = 0;
    bool first_empty = false;
    BasicString field;
    for (std::uint64_t count = 0;; ++count) {
        // Read as the records are read: the end of data is looked for
        // before each record, never inside one.
        if (count % 3 == 0 && reader.at_end_of_data()) return "its last line is not complete";
        const std::uint64_t before = reader.offset();
        const bool whole = reader.read_field_into(field);
        // Only blanks stand between a field's line end and the field.
        const long at = lines.line_at(before);
        if (at != line && line != 0 && fields != 3)
            return irregular_line(line, fields, first_empty);
        if (whole) {
            if (at != line) {
                line = at;
                fields = 0;
                first_empty = field.empty();
            }
            ++fields;
            continue;
        }
        const std::uint64_t end = reader.offset();
        char last = 0;
        if (end > before) source.read_at(end - 1, &last, 1);
        // A field begun, or a quote opened, that the data ends inside.
        if (!field.empty() || last == '"') return line_text(at) + " is not finished";
        if (at == line) return line_text(at) + " is not finished";
        if (end > before) return line_text(at) + " is empty";  // blanks only
        return irregular_line(line, fields, first_empty);
    }
}

}  // namespace tamborix
