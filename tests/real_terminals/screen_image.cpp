/*
 * Decodes a screenshot, finds the grid of text cells in it and judges by colour distance what
 * stands out in each cell. CellGrid::from_corner_marks measures the grid from a shot with two lit
 * corners; the regions it hands out then pick the pixels that look_at, ink_pixels or
 * differing_pixels scan in shots of the same window. The scans read through Image::at, which takes
 * its coordinates as given, so a region must lie inside its image.
 */
#include "real_terminals/screen_image.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <tuple>

namespace tamborix::real_terminals {

namespace {

// Skips blanks and comments between the fields of a pixmap header.
void skip_separators(std::string_view bytes, std::size_t& at) {
    while (at < bytes.size()) {
        if (bytes[at] == '#') {
            while (at < bytes.size() && bytes[at] != '\n') ++at;
        } else if (bytes[at] == ' ' || bytes[at] == '\n' || bytes[at] == '\r' ||
                   bytes[at] == '\t') {
            ++at;
        } else {
            return;
        }
    }
}

std::optional<int> header_number(std::string_view bytes, std::size_t& at) {
    skip_separators(bytes, at);
    int value = 0;
    const std::size_t first = at;
    // Six digits at most keep the value below 1,000,000, so the int cannot overflow.
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && at - first < 6) {
        value = value * 10 + (bytes[at] - '0');
        ++at;
    }
    // No digit at all is a failure, which keeps a missing field apart from a written 0.
    if (at == first) return std::nullopt;
    return value;
}

// Sum of the three channel differences: 0 for equal colours, 765 between black and white.
int distance(Rgb a, Rgb b) {
    return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
}

}  // namespace

std::optional<Image> Image::from_ppm(std::string_view bytes) {
    if (bytes.substr(0, 2) != "P6") return std::nullopt;
    std::size_t at = 2;
    const auto width = header_number(bytes, at);
    const auto height = header_number(bytes, at);
    const auto maximum = header_number(bytes, at);
    // The last test makes sure there is a byte after the header to step over.
    if (!width || !height || !maximum || *maximum != 255 || at >= bytes.size()) {
        return std::nullopt;
    }
    // Exactly one byte, not skip_separators: the first pixel's bytes may themselves equal a blank
    // or '#'.
    ++at;  // the one blank after the header
    // Widened before multiplying, since two six-digit numbers would overflow an int.
    const std::size_t size =
        static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height) * 3;
    // Too few pixel bytes are refused; bytes beyond the needed size are ignored.
    if (bytes.size() - at < size) return std::nullopt;
    Image image;
    image.m_width = *width;
    image.m_height = *height;
    image.m_pixels = std::string(bytes.substr(at, size));
    return image;
}

std::string Image::to_ppm() const {
    std::ostringstream header;
    header << "P6\n" << m_width << ' ' << m_height << "\n255\n";
    return header.str() + m_pixels;
}

Rgb Image::at(int x, int y) const {
    // With a width of 80, pixel (2, 1) starts at byte (80 + 2) * 3 = 246.
    const std::size_t i = static_cast<std::size_t>(y * m_width + x) * 3;
    // Where char is signed, a byte of 255 would read as -1 without the casts.
    return {static_cast<unsigned char>(m_pixels[i]), static_cast<unsigned char>(m_pixels[i + 1]),
            static_cast<unsigned char>(m_pixels[i + 2])};
}

Rgb most_common_colour(const Image& image, Region region) {
    std::map<std::tuple<int, int, int>, int> counts;
    for (int y = region.top; y < region.bottom; ++y) {
        for (int x = region.left; x < region.right; ++x) {
            const Rgb p = image.at(x, y);
            ++counts[{p.red, p.green, p.blue}];
        }
    }
    // On a tie the first entry in map order wins, the one with the least red, then green, then
    // blue. An empty region yields black.
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](auto& a, auto& b) { return a.second < b.second; });
    if (most == counts.end()) return {};
    const auto [red, green, blue] = most->first;
    return {red, green, blue};
}

bool is_ink(Rgb pixel, Rgb background) {
    // On black, a grey of 40 has distance 120 and is no ink; a grey of 41 has 123 and is.
    return distance(pixel, background) > 120;
}

int ink_pixels(const Image& image, Region region, Rgb background) {
    int count = 0;
    for (int y = region.top; y < region.bottom; ++y) {
        for (int x = region.left; x < region.right; ++x) {
            if (is_ink(image.at(x, y), background)) ++count;
        }
    }
    return count;
}

Rgb strongest_ink(const Image& image, Region region, Rgb background) {
    // Starts at distance 0, so a region of pure background returns the background. Only a strictly
    // larger distance replaces it: the first of equals stays.
    Rgb strongest = background;
    for (int y = region.top; y < region.bottom; ++y) {
        for (int x = region.left; x < region.right; ++x) {
            const Rgb p = image.at(x, y);
            if (distance(p, background) > distance(strongest, background)) strongest = p;
        }
    }
    return strongest;
}

int differing_pixels(const Image& first, const Image& second, Region region) {
    int count = 0;
    for (int y = region.top; y < region.bottom; ++y) {
        for (int x = region.left; x < region.right; ++x) {
            // Compares exactly, without is_ink's threshold, so a change of one step in one channel
            // counts.
            if (!(first.at(x, y) == second.at(x, y))) ++count;
        }
    }
    return count;
}

CellLook look_at(const Image& image, Region cell, std::optional<Rgb> background) {
    CellLook look;
    // A given background matters for a cell filled mostly with ink, such as a reverse-video blank,
    // whose commonest colour is the ink itself.
    look.background = background ? *background : most_common_colour(image, cell);
    look.ink_pixels = ink_pixels(image, cell, look.background);
    look.strongest_ink = strongest_ink(image, cell, look.background);
    return look;
}

InkColour colour_name(Rgb ink, Rgb background) {
    const int red = std::abs(ink.red - background.red);
    const int green = std::abs(ink.green - background.green);
    const int blue = std::abs(ink.blue - background.blue);
    const int most = std::max({red, green, blue});
    const int least = std::min({red, green, blue});
    // All channels differ by nearly the same amount: 200, 200, 200 passes as 800 > 600.
    // Differences are absolute, so black on white is named white too.
    if (most > 100 && least * 4 > most * 3) return InkColour::white;
    // Red must exceed 1.6 times the larger other channel: 205, 50, 50 passes as 1025 > 400.
    if (red > 60 && red * 5 > std::max(green, blue) * 8) return InkColour::red;
    return InkColour::other;
}

const char* to_string(InkColour colour) {
    switch (colour) {
        case InkColour::white:
            return "white";
        case InkColour::red:
            return "red";
        case InkColour::other:
            break;
    }
    return "another colour";
}

std::optional<CellGrid> CellGrid::from_corner_marks(const Image& image, int rows, int columns) {
    const Rgb background = most_common_colour(image, image.whole());
    // Starts inside out, so that the first ink pixel sets all four edges.
    Region lit{image.width(), image.height(), 0, 0};
    int lit_pixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!is_ink(image.at(x, y), background)) continue;
            ++lit_pixels;
            lit = {std::min(lit.left, x), std::min(lit.top, y), std::max(lit.right, x + 1),
                   std::max(lit.bottom, y + 1)};
        }
    }
    if (lit_pixels == 0) return std::nullopt;
    const int width = lit.right - lit.left;
    const int height = lit.bottom - lit.top;
    // The lit box spans the whole grid, so it must divide evenly: 720 pixels make 80 columns of 9.
    // Rows and columns must not be 0.
    if (width % columns != 0 || height % rows != 0) return std::nullopt;
    CellGrid grid;
    grid.m_rows = rows;
    grid.m_columns = columns;
    grid.m_left = lit.left;
    grid.m_top = lit.top;
    grid.m_cell_width = width / columns;
    grid.m_cell_height = height / rows;
    if (grid.m_cell_width < 4 || grid.m_cell_height < 8) return std::nullopt;
    // Both corner cells solid and nothing else lit.
    const int cell_area = grid.m_cell_width * grid.m_cell_height;
    const Region first{lit.left, lit.top, lit.left + grid.m_cell_width,
                       lit.top + grid.m_cell_height};
    const Region last{lit.right - grid.m_cell_width, lit.bottom - grid.m_cell_height, lit.right,
                      lit.bottom};
    // The total equals two full cells only if no ink lies outside the corners. A 1 x 1 grid fails,
    // its single cell being both corners.
    if (ink_pixels(image, first, background) != cell_area ||
        ink_pixels(image, last, background) != cell_area || lit_pixels != 2 * cell_area) {
        return std::nullopt;
    }
    return grid;
}

// With the grid's left edge at 10 and cells 9 wide, column 2 covers 19 to 27 and yields left 20,
// right 27.
Region CellGrid::cell(int row, int column) const {
    const int left = m_left + (column - 1) * m_cell_width;
    const int top = m_top + (row - 1) * m_cell_height;
    return {left + 1, top + 1, left + m_cell_width - 1, top + m_cell_height - 1};
}

// Untrimmed, unlike cell(), so neighbouring bands meet without a gap.
Region CellGrid::row_band(int row) const {
    const int top = m_top + (row - 1) * m_cell_height;
    return {m_left, top, m_left + m_columns * m_cell_width, top + m_cell_height};
}

Region CellGrid::screen() const {
    return {m_left, m_top, m_left + m_columns * m_cell_width, m_top + m_rows * m_cell_height};
}

}  // namespace tamborix::real_terminals
