// Running the program on a pseudo-terminal for a figure: launching it in a
// directory, waiting for a text anywhere on the screen, ending it, and the
// arithmetic of repeated runs.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/terminal_harness.h"

namespace tamborix::bench {

using SteadyTime = std::chrono::steady_clock::time_point;
using Environment = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::chrono::milliseconds long_wait = std::chrono::seconds(120);

// The start screen's fixed pause before the listing.
inline constexpr double start_pause_seconds = 0.300;

// The menu line under every listing.
inline constexpr std::string_view menu_line =
    "ESCape to DOS        (S)earch another month       (U)pdate names/occasions";

std::unique_ptr<e2e::TerminalSession> launch(const std::string& program,
                                             const std::filesystem::path& directory,
                                             const Environment& environment = {});

// The first row (1-25) whose code page 437 text holds the text.
std::optional<int> row_holding(const e2e::TerminalSession& session, std::string_view text);

// Waits until some row holds the text; the row, or nullopt on timeout.
std::optional<int> wait_for_text_anywhere(e2e::TerminalSession& session, std::string_view text,
                                          std::chrono::milliseconds timeout = long_wait);

// Ends the program by SIGTERM, which it answers at once, and reaps it.
void terminate(e2e::TerminalSession& session);

double seconds_between(SteadyTime from, SteadyTime to);
double median(std::vector<double> values);
// The median of the ratios measured[i] / baseline[i], run i of each taken
// side by side.
double median_ratio(const std::vector<double>& measured, const std::vector<double>& baseline);
// The median of the differences measured[i] - baseline[i].
double median_difference(const std::vector<double>& measured, const std::vector<double>& baseline);

// A step of a figure that could not be done; the figure is left out.
class FigureFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace tamborix::bench
