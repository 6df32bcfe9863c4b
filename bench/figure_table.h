// The figures of one benchmark run: what was measured, its baseline from the
// same run, the ratio and the target, printed as a table for the terminal
// and as Markdown for bench/README.md. Nothing here fails on a number.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tamborix::bench {

struct FigureRow {
    std::string figure;
    std::string measured;
    std::string baseline;
    std::string ratio;
    std::string target;
    std::optional<bool> met;  // nullopt: not judged (information only)
};

class FigureTable {
  public:
    void add(FigureRow row) { m_rows.push_back(std::move(row)); }
    // A line under the table: how a figure was measured, or why it is missing.
    void note(std::string text) { m_notes.push_back(std::move(text)); }

    void print(std::ostream& out) const;
    void write_markdown(std::ostream& out) const;

  private:
    std::vector<FigureRow> m_rows;
    std::vector<std::string> m_notes;
};

// Numbers as the table shows them.
std::string format_seconds(double seconds);
std::string format_ratio(double ratio);
std::string format_fixed(double value, int decimals);
// 1000000 as 1,000,000.
std::string format_count(std::size_t count);
// With its sign, + included.
std::string format_signed(double value, int decimals);

}  // namespace tamborix::bench
