// Running the program as a script does: arguments, added environment and
// redirections, with no terminal (standard input is not one); its standard
// output, standard error and exit status read back whole.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/app_test_support.h"

namespace tamborix::app_test {

struct Outcome {
    int status = -1;
    std::string output;  // standard output
    std::string errors;  // standard error
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// All a pipe gives until its end.
inline std::string read_all(FILE* pipe) {
    std::string all;
    std::array<char, 4096> buffer{};
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        all.append(buffer.data(), n);
    return all;
}

class Commands : public ::testing::Test {
  protected:
    // Runs the program in the test's directory; `redirect` is added to the
    // command line as a shell would take it (">/dev/full").
    Outcome run(const std::string& arguments, const Environment& environment = {},
                const std::string& redirect = "") const {
        std::string command = "cd '" + m_directory.path() + "' && exec env";
        for (const auto& [name, value] : environment) command += " '" + name + "=" + value + "'";
        command += " '" + m_program + "' " + arguments + " </dev/null 2>'" +
                   m_directory.file("errors") + "' " + redirect;
        Outcome outcome;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return outcome;
        outcome.output = read_all(pipe);
        const int raw = ::pclose(pipe);
        outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        outcome.errors = e2e::read_file(m_directory.file("errors"));
        return outcome;
    }
    void write_occasions(const std::string& bytes) const { write_file(occasion_file, bytes); }
    void write_file(const std::string& name, const std::string& bytes) const {
        FILE* file = std::fopen(m_directory.file(name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        ASSERT_EQ(std::fclose(file), 0);
    }
    std::string occasions() const { return e2e::read_file(m_directory.file(occasion_file)); }
    bool file_exists(const std::string& name) const {
        FILE* file = std::fopen(m_directory.file(name).c_str(), "rb");
        if (file) std::fclose(file);
        return file != nullptr;
    }

    e2e::TemporaryDirectory m_directory;
    std::string m_program = TAMBORIX_PROGRAM;  // the copy of the program run
};

// An error line with the program's place ("error 62 at file_table.cpp:412")
// said as "error 62 at PLACE", once the place is seen to be a file and line;
// the line moves with every edit of the source, the words do not.
inline std::string with_place_hidden(const std::string& text) {
    static const std::regex place(R"(\(error ([0-9]+) at [a-z_]+\.cpp:[1-9][0-9]*\))");
    return std::regex_replace(text, place, "(error $1 at PLACE)");
}

inline bool one_line(const std::string& text) {
    return !text.empty() && text.find('\n') == text.size() - 1;
}

}  // namespace tamborix::app_test
