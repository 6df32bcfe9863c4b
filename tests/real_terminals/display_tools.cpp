/*
 * Drives xdotool and ImageMagick as separate processes through run_tool, with DISPLAY set to the
 * display under test for the calls that need one. A window is found by class first, and the id
 * printed for it is what the shots and key presses take. A tool that fails or times out shows up
 * as an empty optional or false, not as an exception; one that cannot be started makes run_tool
 * throw, so missing_tool is to be asked first.
 */
#include "real_terminals/display_tools.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "real_terminals/child_process.h"

namespace tamborix::real_terminals {

namespace {

using namespace std::chrono_literals;

// Each tool call is short; these bound it on a loaded machine.
constexpr auto tool_timeout = 10s;

}  // namespace

std::optional<std::string> DisplayTools::missing_tool() {
    if (!installed("xdotool")) return "xdotool is not installed (Debian package xdotool)";
    if (!installed("import") || !installed("convert")) {
        return "ImageMagick is not installed (Debian package imagemagick)";
    }
    return std::nullopt;
}

std::optional<std::string> DisplayTools::window_of_class(const std::string& window_class) const {
    const ToolResult found =
        run_tool({"xdotool", "search", "--onlyvisible", "--class", window_class},
                 {{"DISPLAY", m_display}}, tool_timeout);
    std::istringstream lines(found.output);
    std::string window;
    std::string last;
    while (std::getline(lines, window)) {
        if (!window.empty()) last = window;
    }
    // A timeout leaves the status empty, which also compares unequal to 0. When several windows
    // match, the last id listed is taken.
    if (found.status != 0 || last.empty()) return std::nullopt;
    return last;
}

std::optional<Image> DisplayTools::shot(const std::string& window) const {
    // "ppm:-" sends the picture to standard output, so it arrives in taken.output without a file
    // in between.
    const ToolResult taken = run_tool({"import", "-window", window, "-depth", "8", "ppm:-"},
                                      {{"DISPLAY", m_display}}, tool_timeout);
    if (taken.status != 0) return std::nullopt;
    return Image::from_ppm(taken.output);
}

bool DisplayTools::focus(const std::string& window) const {
    // No window manager runs: the pointer over the window and the focus set
    // on it make it take the keys.
    const EnvironmentChanges on_display{{"DISPLAY", m_display}};
    // The point 20,20 is counted from the window's own corner. The result tells whether the
    // pointer moved; the status of windowfocus does not enter into it.
    const bool moved =
        run_tool({"xdotool", "mousemove", "--window", window, "20", "20"}, on_display, tool_timeout)
            .status == 0;
    run_tool({"xdotool", "windowfocus", window}, on_display, tool_timeout);
    return moved;
}

bool DisplayTools::type(const std::string& window, const std::string& text) const {
    // Nothing is typed when focus fails. The delay is 40 ms between keystrokes.
    return focus(window) && run_tool({"xdotool", "type", "--delay", "40", text},
                                     {{"DISPLAY", m_display}}, tool_timeout)
                                    .status == 0;
}

bool DisplayTools::press(const std::string& window, const std::string& key) const {
    return focus(window) &&
           run_tool({"xdotool", "key", key}, {{"DISPLAY", m_display}}, tool_timeout).status == 0;
}

bool DisplayTools::save_png(const Image& image, const std::string& path) {
    const std::string pixmap = path + ".ppm";
    {
        std::ofstream out(pixmap, std::ios::binary);
        out << image.to_ppm();
        if (!out) return false;
    }
    // The "png:" prefix fixes the format whatever the path's extension. The pixmap is removed
    // whether or not the conversion succeeds.
    const bool converted =
        run_tool({"convert", pixmap, "png:" + path}, {}, tool_timeout).status == 0;
    std::filesystem::remove(pixmap);
    return converted;
}

}  // namespace tamborix::real_terminals
