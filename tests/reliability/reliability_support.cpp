#include "reliability/reliability_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tamborix::reliability {

namespace {

std::string two_digits(int value) {
    return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

std::tm local_today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

std::string date_in_this_month() {
    const std::tm today = local_today();
    return two_digits(today.tm_mon + 1) + "/" + two_digits(today.tm_mday % 28 + 1);
}

std::string date_in_other_month() {
    const std::tm today = local_today();
    return two_digits((today.tm_mon + 1) % 12 + 1) + "/15";
}

std::string record_line(std::string_view name, std::string_view date, std::string_view occasion) {
    std::string line = "\"";
    line.append(name).append("\",\"").append(date).append("\",\"").append(occasion).append(
        "\"\r\n");
    return line;
}

void write_file(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> directory_entries(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool running_as_root() {
    return ::geteuid() == 0;
}

const std::string& program_path() {
    static const std::string path = TAMBORIX_PROGRAM;
    return path;
}

const std::string& hang_up_blocking_launcher() {
    static const std::string path = TAMBORIX_HANG_UP_BLOCKING_LAUNCHER;
    return path;
}

Copy::Copy(const std::string& directory, std::vector<std::string> prefix, std::string terminal) {
    prefix.push_back(program_path());
    m_session = std::make_unique<TerminalSession>(LaunchOptions(std::move(prefix))
                                                      .in_directory(directory)
                                                      .with_terminal(std::move(terminal)));
}

std::optional<int> Copy::row_with(std::string_view text) const {
    for (int r = 1; r <= 25; ++r) {
        if (row(r).find(text) != std::string::npos) return r;
    }
    return std::nullopt;
}

bool Copy::wait_for_row_with(std::string_view text, std::chrono::milliseconds timeout) {
    return m_session->wait_until([&](const TerminalSession&) { return row_with(text).has_value(); },
                                 timeout);
}

bool Copy::shows_fresh_entry_screen() const {
    if (row(6).rfind(entry_menu_text, 0) != 0) return false;
    for (int r = 7; r <= 25; ++r) {
        if (row(r).find_first_not_of(' ') != std::string::npos) return false;
    }
    return true;
}

bool Copy::wait_for_main_menu() {
    return wait_for_row_with(main_menu_text);
}

bool Copy::open_entry_screen() {
    send("u");
    return m_session->wait_until(
        [&](const TerminalSession&) { return shows_fresh_entry_screen(); });
}

bool Copy::fill_in_record(std::string_view name, std::string_view date, std::string_view occasion) {
    send("a");
    if (!m_session->wait_for_text(7, name_prompt)) return false;
    send(std::string(name) + "\r");
    if (!m_session->wait_for_text(8, date_prompt)) return false;
    send(std::string(date) + "\r");
    if (!m_session->wait_for_text(9, occasion_prompt)) return false;
    send(std::string(occasion) + "\r");
    return m_session->wait_for_text(11, confirm_prompt);
}

bool Copy::confirm_record() {
    send("Y\r");
    return m_session->wait_until(
        [&](const TerminalSession&) { return shows_fresh_entry_screen(); });
}

bool Copy::open_delete_dialogue() {
    send("d");
    return m_session->wait_until([&](const TerminalSession&) {
        return row(14).rfind(delete_heading, 0) == 0 && row(15).rfind("? ", 0) == 0;
    });
}

bool Copy::offer_for(std::string_view name) {
    send(std::string(name) + "\r");
    return m_session->wait_for_text(18, offer_question);
}

bool Copy::wait_for_error_report(int number) {
    return wait_for_row_with("Error " + std::to_string(number) + " at pgm-ctr: ");
}

}  // namespace tamborix::reliability
