/*
 * Wraps a terminal session for one run of the program and does the arithmetic over many. launch
 * starts the run, wait_for_text_anywhere watches the screen through row_holding, and terminate
 * ends it. The two pair medians combine the runs index by index before taking the median, so both
 * lists must hold their runs in the same order.
 */
#include "program_session.h"

#include <signal.h>

#include <algorithm>

namespace tamborix::bench {

std::unique_ptr<e2e::TerminalSession> launch(const std::string& program,
                                             const std::filesystem::path& directory,
                                             const Environment& environment) {
    e2e::LaunchOptions options({program});
    options.in_directory(directory.string());
    for (const auto& [name, value] : environment) options.with_environment(name, value);
    return std::make_unique<e2e::TerminalSession>(options);
}

std::optional<int> row_holding(const e2e::TerminalSession& session, std::string_view text) {
    // Rows count from 1, and each is searched by itself, so a text broken across two rows is not
    // found.
    for (int row = 1; row <= session.screen().rows(); ++row)
        if (session.row_codes(row).find(text) != std::string::npos) return row;
    return std::nullopt;
}

std::optional<int> wait_for_text_anywhere(e2e::TerminalSession& session, std::string_view text,
                                          std::chrono::milliseconds timeout) {
    if (!session.wait_until(
            [&](const e2e::TerminalSession& s) { return row_holding(s, text).has_value(); },
            timeout))
        return std::nullopt;
    return row_holding(session, text);
}

void terminate(e2e::TerminalSession& session) {
    session.signal(SIGTERM);
    session.wait_for_exit(std::chrono::seconds(10));
}

double seconds_between(SteadyTime from, SteadyTime to) {
    return std::chrono::duration<double>(to - from).count();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    // The list came by value, so sorting leaves the caller's run order intact. Of 4, 1, 3, 2 the
    // middle pair gives 2.5.
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

namespace {

// The median of combine(measured[i], baseline[i]) over the runs of both.
template <typename Combine>
double median_of_pairs(const std::vector<double>& measured, const std::vector<double>& baseline,
                       Combine combine) {
    std::vector<double> values;
    // Surplus runs of the longer list are ignored. Measured 2 and 9 against 1 and 3 give ratios 2
    // and 3, median 2.5, where dividing the medians would give 2.75.
    for (std::size_t i = 0; i < std::min(measured.size(), baseline.size()); ++i)
        values.push_back(combine(measured[i], baseline[i]));
    return median(std::move(values));
}

}  // namespace

double median_ratio(const std::vector<double>& measured, const std::vector<double>& baseline) {
    return median_of_pairs(measured, baseline, [](double m, double b) { return m / b; });
}

double median_difference(const std::vector<double>& measured, const std::vector<double>& baseline) {
    return median_of_pairs(measured, baseline, [](double m, double b) { return m - b; });
}

}  // namespace tamborix::bench
