/*
 * Replaces the process with the helper program: the directory of the running executable gives two
 * candidate paths, and execv is tried on them in order. A successful execv does not come back, so
 * the code after it deals with failure alone.
 */
#include "app/commands/exchange_helper.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/commands/locale_text.h"

namespace tamborix {

namespace {

// The directory of the running program's own file, whatever it was started
// as; empty when it cannot be told.
std::string program_directory() {
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    // readlink cuts a longer target without an error, so a result that fills the whole buffer
    // counts as cut off and gives an empty string.
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    // A program in the root directory keeps its slash: "/tool" gives "/", while "/opt/bin/tool"
    // gives "/opt/bin".
    return slash == std::string::npos ? std::string{} : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

std::vector<std::string> exchange_helper_places(const std::string& program_directory) {
    // The root becomes an empty base, so that joining gives "/tamborix-exchange" and not a double
    // slash.
    const std::string base = program_directory == "/" ? "" : program_directory;
    return {base + "/" + exchange_helper_name,
            base + "/" TAMBORIX_HELPER_DIRECTORY "/" + exchange_helper_name};
}

int run_exchange_helper(char** argv, const char* option) {
    const std::string directory = program_directory();
    if (directory.empty()) {
        std::fprintf(stderr, "tamborix: %s: the program's own directory cannot be told: %s\n",
                     option, std::strerror(errno));
        return 1;
    }
    const std::vector<std::string> places = exchange_helper_places(directory);
    for (const std::string& place : places) {
        ::execv(place.c_str(), argv);
        // ENOENT moves on to the next place. Another cause, such as a missing execute permission,
        // ends the search at once, so that a helper which is there is not reported as missing.
        if (errno != ENOENT) {
            std::fprintf(stderr, "tamborix: %s: cannot start %s: %s\n", option,
                         shown_in_message(place).c_str(), std::strerror(errno));
            return 1;
        }
    }
    std::fprintf(stderr, "tamborix: %s: the helper %s is missing (looked for %s and %s)\n", option,
                 exchange_helper_name, shown_in_message(places[0]).c_str(),
                 shown_in_message(places[1]).c_str());
    return 1;
}

}  // namespace tamborix
