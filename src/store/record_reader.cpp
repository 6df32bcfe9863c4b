#include "store/record_reader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "store/month_scan.h"
#include "store/name_scan.h"
#include "store/present_records.h"
#include "store/written_form.h"

namespace tamborix {

RecordReader::RecordReader(ByteSource& source, std::uint64_t length_at_open, std::size_t block_size)
    : m_source(source),
      m_length_at_open(length_at_open),
      m_block(block_size + 1),
      m_block_size(block_size) {
    read_block();
}

// A short block gets the end mark after its last byte, so the end of the
// file reads as the end of data. Nothing past the length at open is read,
// whatever the source holds by now.
void RecordReader::read_block() {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(
        m_block_size, m_length_at_open - std::min(m_position, m_length_at_open)));
    m_block_offset = m_position;
    const std::size_t got = std::min(
        wanted, m_source.read_at(m_position, reinterpret_cast<char*>(m_block.data()), wanted));
    m_position += got;
    m_filled = got;
    if (got < m_block_size) m_block[m_filled++] = end_mark;
    m_index = 0;
    m_data_end = not_looked_for;
}

// With the block used up and bytes left, the next block is read to look at
// its first byte: an end mark there is the end of data wherever the block
// boundary falls, so every block size reads the same.
bool RecordReader::at_end_of_data() {
    if (m_index >= m_filled) {
        if (m_position >= m_length_at_open) return true;
        read_block();
    }
    return m_block[m_index] == end_mark;
}

int RecordReader::peek() {
    if (m_index >= m_filled) read_block();
    const unsigned char byte = m_block[m_index];
    return byte == end_mark ? end_of_data : byte;
}

void RecordReader::separator_step() {
    for (;;) {
        const int b = peek();
        if (b == ' ' || b == '\t') {
            consume();
            continue;
        }
        if (b == ',') {
            consume();
            return;
        }
        if (b == '\r') {
            consume();
            while (peek() == '\n') consume();
            return;
        }
        if (b == '\n') {
            consume();
            if (const int next = peek(); next == '\r' || next == '\n') {
                consume();
                while (peek() == '\n') consume();
            }
            return;
        }
        return;  // the end of data, or a byte that begins the next field
    }
}

// Moves the bytes of the block up to the first stop byte or the end mark
// into the field, block after block, until the field has max_field bytes.
template <typename IsStop>
void RecordReader::take_run(BasicString& field, IsStop is_stop) {
    for (;;) {
        if (m_index >= m_filled) read_block();
        const unsigned char* run = m_block.data() + m_index;
        const std::size_t available = std::min(max_field - field.size(), m_filled - m_index);
        std::size_t n = 0;
        while (n < available && run[n] != end_mark && !is_stop(run[n])) ++n;
        field.append(std::string_view(reinterpret_cast<const char*>(run), n));
        m_index += n;
        if (n < available || field.size() == max_field) return;
    }
}

bool RecordReader::read_field_into(BasicString& field) {
    field.clear();
    int b = peek();
    while (b == ' ') {
        consume();
        b = peek();
    }
    if (b == end_of_data) return false;

    if (b == '"') {
        consume();
        take_run(field, [](unsigned char c) { return c == '"'; });
    } else {
        take_run(field, [](unsigned char c) { return c == ',' || c == '\r' || c == '\n'; });
    }
    // A full field ends there: the byte after it begins the next one.
    if (field.size() == max_field) return true;
    if (peek() == end_of_data) return false;
    if (b == '"') consume();  // the closing quote
    separator_step();
    return true;
}

// The reader never passes an end mark, so the block's first one bounds
// everything still to be read in it. `pass` (the block's data up to that
// mark, whether the data ends there, the offset to pass from) gives the
// offset it passed to; `passed` gets the bytes passed.
template <typename Pass, typename Passed>
void RecordReader::pass_block_by_block(Pass pass, Passed passed) {
    for (;;) {
        if (m_index >= m_filled) {
            if (m_position >= m_length_at_open) return;
            read_block();
        }
        if (m_data_end == not_looked_for) {
            const void* mark = std::memchr(m_block.data(), end_mark, m_filled);
            m_data_end = mark ? static_cast<std::size_t>(static_cast<const unsigned char*>(mark) -
                                                         m_block.data())
                              : m_filled;
        }
        const std::string_view data(reinterpret_cast<const char*>(m_block.data()), m_data_end);
        const std::size_t from = m_index;
        m_index = pass(data, m_data_end < m_filled, from);
        if (m_index > from) passed(data.substr(from, m_index - from));
        if (m_index < m_filled) return;
    }
}

void RecordReader::pass_records_outside_month(std::string_view month) {
    pass_block_by_block(
        [month](std::string_view data, bool ends_data, std::size_t from) {
            return tamborix::pass_records_outside_month(data, ends_data, from, month);
        },
        [](std::string_view) {});
}

void RecordReader::pass_records_outside_month(
    std::string_view month, const std::function<void(const WrittenRecord&)>& of_month) {
    pass_block_by_block(
        [&](std::string_view data, bool ends_data, std::size_t from) {
            return tamborix::pass_written_records(
                data, ends_data, from,
                [&](std::string_view line, std::string_view name, std::string_view date,
                    std::string_view occasion) {
                    if (is_month(date, month)) of_month({line, name, date, occasion});
                    return true;
                });
        },
        [](std::string_view) {});
}

void RecordReader::pass_days_outside_months(std::uint16_t months) {
    pass_block_by_block(
        [months](std::string_view data, bool ends_data, std::size_t from) {
            return tamborix::pass_days_outside_months(data, ends_data, from, months);
        },
        [](std::string_view) {});
}

void RecordReader::pass_records_not_named(std::string_view prefix, std::size_t width,
                                          const std::function<void(std::string_view)>& passed) {
    pass_block_by_block(
        [prefix, width](std::string_view data, bool ends_data, std::size_t from) {
            return tamborix::pass_records_not_named(data, ends_data, from, prefix, width);
        },
        passed);
}

void RecordReader::pass_written_records(const std::function<void(const WrittenRecord&)>& written) {
    pass_block_by_block(
        [&written](std::string_view data, bool ends_data, std::size_t from) {
            return tamborix::pass_written_records(
                data, ends_data, from,
                [&written](std::string_view line, std::string_view name, std::string_view date,
                           std::string_view occasion) {
                    written({line, name, date, occasion});
                    return true;
                });
        },
        [](std::string_view) {});
}

std::optional<std::string_view> RecordReader::bytes_since(std::uint64_t start) const {
    if (start < m_block_offset || start > offset()) return std::nullopt;
    return std::string_view(
        reinterpret_cast<const char*>(m_block.data()) + (start - m_block_offset),
        static_cast<std::size_t>(offset() - start));
}

std::optional<BasicString> RecordReader::read_field() {
    BasicString field;
    if (!read_field_into(field)) return std::nullopt;
    return field;
}

bool read_record_into(RecordReader& reader, OccasionRecord& record) {
    return reader.read_field_into(record.name) && reader.read_field_into(record.date) &&
           reader.read_field_into(record.occasion);
}

}  // namespace tamborix
