// A screenshot of a terminal window and what a person sees in it: which
// cells hold ink (pixels that stand out from the background) and in what
// colour, found on a grid of cells measured from the window itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tamborix::real_terminals {

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const Rgb&) const = default;
};

// A rectangle of pixels: left and top included, right and bottom not.
struct Region {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int area() const { return (right - left) * (bottom - top); }
};

class Image {
  public:
    // From a binary portable pixmap (P6, 8 bits a channel); nullopt if it is not one.
    static std::optional<Image> from_ppm(std::string_view bytes);
    std::string to_ppm() const;

    int width() const { return m_width; }
    int height() const { return m_height; }
    Region whole() const { return {0, 0, m_width, m_height}; }
    Rgb at(int x, int y) const;

  private:
    int m_width = 0;
    int m_height = 0;
    std::string m_pixels;  // red, green, blue, row after row
};

// The colour most pixels of the region have: the background.
Rgb most_common_colour(const Image& image, Region region);
// A pixel stands out from the background by more than anti-aliasing's faint edges.
bool is_ink(Rgb pixel, Rgb background);
int ink_pixels(const Image& image, Region region, Rgb background);
// The ink pixel that stands out most; the background itself if there is none.
Rgb strongest_ink(const Image& image, Region region, Rgb background);
// Pixels of the region that differ between two shots of the same window.
int differing_pixels(const Image& first, const Image& second, Region region);

// A cell as it looks: its background and the ink standing out from that.
struct CellLook {
    Rgb background;
    int ink_pixels = 0;
    Rgb strongest_ink;  // the background itself when there is no ink
};
// Against a known background, or the colour most of the cell's pixels have.
CellLook look_at(const Image& image, Region cell, std::optional<Rgb> background = std::nullopt);

// Ink seen as a person names it, relative to the background.
enum class InkColour { white, red, other };
InkColour colour_name(Rgb ink, Rgb background);
const char* to_string(InkColour colour);

// Where the cells of a rows x columns text screen lie in a window.
class CellGrid {
  public:
    // Measured from a shot in which exactly the top left and bottom right
    // cells are lit (reverse-video blanks); nullopt if the shot is not such.
    static std::optional<CellGrid> from_corner_marks(const Image& image, int rows, int columns);

    // Rows and columns from 1. The cell without its outermost pixel, so that
    // a neighbour's anti-aliased edge is not taken for this cell's ink.
    Region cell(int row, int column) const;
    // Every pixel of the row, from the first column to the last.
    Region row_band(int row) const;
    Region screen() const;
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }

  private:
    int m_rows = 0;
    int m_columns = 0;
    int m_left = 0;
    int m_top = 0;
    int m_cell_width = 0;
    int m_cell_height = 0;
};

}  // namespace tamborix::real_terminals
