// What the tests do on a display, through the X tools a person could use
// too: find a window, take a shot of it, type into it.
#pragma once

#include <optional>
#include <string>

#include "real_terminals/screen_image.h"

namespace tamborix::real_terminals {

class DisplayTools {
  public:
    explicit DisplayTools(std::string display) : m_display(std::move(display)) {}

    // The tools are there: xdotool and ImageMagick.
    static std::optional<std::string> missing_tool();

    // The visible window of the class (one terminal per display), if it is mapped.
    std::optional<std::string> window_of_class(const std::string& window_class) const;
    std::optional<Image> shot(const std::string& window) const;
    // Keys go to the window with the input focus, as a person's do.
    bool type(const std::string& window, const std::string& text) const;
    bool press(const std::string& window, const std::string& key) const;

    // Writes the shot as a PNG file (with a PPM beside it while converting).
    static bool save_png(const Image& image, const std::string& path);

  private:
    bool focus(const std::string& window) const;

    std::string m_display;
};

}  // namespace tamborix::real_terminals
