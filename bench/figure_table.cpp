/*
 * Lays rows of ready-made text out as an aligned terminal table or as a Markdown one, and turns
 * numbers into the short strings that such rows hold. Cells arrive already formatted, so both
 * writers only place them and derive the last column from the row's optional verdict. The terminal
 * form goes over the rows twice, first for the column widths and then to write; the Markdown form
 * needs one pass. The formatters keep no state.
 */
#include "figure_table.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace tamborix::bench {

namespace {

std::string verdict(const std::optional<bool>& met) {
    if (!met) return "-";
    return *met ? "yes" : "NO";
}

// Display width of UTF-8 text: continuation bytes take no column.
std::size_t width(const std::string& text) {
    // "é" is the bytes C3 A9: A9 & C0 gives 80 and is skipped, so the text counts as one column.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

void FigureTable::print(std::ostream& out) const {
    const std::array<std::string, 6> heads = {"figure", "measured", "baseline",
                                              "ratio",  "target",   "met"};
    std::array<std::size_t, 6> widths{};
    for (std::size_t i = 0; i < heads.size(); ++i) widths[i] = width(heads[i]);
    const auto cells = [](const FigureRow& r) {
        return std::array<std::string, 6>{r.figure, r.measured, r.baseline,
                                          r.ratio,  r.target,   verdict(r.met)};
    };
    for (const auto& row : m_rows) {
        const auto c = cells(row);
        for (std::size_t i = 0; i < c.size(); ++i) widths[i] = std::max(widths[i], width(c[i]));
    }
    const auto line = [&](const std::array<std::string, 6>& c) {
        for (std::size_t i = 0; i < c.size(); ++i) {
            // The widths were taken over the heads and the same cells, so this unsigned
            // subtraction cannot go below zero.
            out << c[i] << std::string(widths[i] - width(c[i]), ' ');
            out << (i + 1 < c.size() ? "  " : "\n");
        }
    };
    line(heads);
    for (const auto& row : m_rows) line(cells(row));
    for (const auto& note : m_notes) out << "  " << note << '\n';
}

void FigureTable::write_markdown(std::ostream& out) const {
    out << "| figure | measured | baseline | ratio | target | met |\n";
    out << "|---|---|---|---|---|---|\n";
    for (const auto& r : m_rows) {
        out << "| " << r.figure << " | " << r.measured << " | " << r.baseline << " | " << r.ratio
            << " | " << r.target << " | " << verdict(r.met) << " |\n";
    }
    if (!m_notes.empty()) out << '\n';
    for (const auto& note : m_notes) out << "- " << note << '\n';
}

std::string format_seconds(double seconds) {
    char text[32];
    // 2.5 gives "2.50 s", 0.0123 gives "12.3 ms" and 0.0012 gives "1.20 ms".
    if (seconds >= 1)
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    else if (seconds >= 0.01)
        std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    return text;
}

std::string format_ratio(double ratio) {
    char text[32];
    std::snprintf(text, sizeof text, ratio >= 10 ? "%.0fx" : "%.2fx", ratio);
    return text;
}

std::string format_fixed(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string format_count(std::size_t count) {
    const std::string digits = std::to_string(count);
    std::string label;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits is left: 1234567 gets one at i = 1 and
        // i = 4. The i > 0 test keeps 100000 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) label += ',';
        label += digits[i];
    }
    return label;
}

std::string format_signed(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%+.*f", decimals, value);
    return text;
}

}  // namespace tamborix::bench
