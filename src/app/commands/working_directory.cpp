/*
 * Changes the process's working directory step by step; after a failure the directories already
 * entered stay in effect.
 */
#include "app/commands/working_directory.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/commands/locale_text.h"

namespace tamborix {

bool enter_directories(const std::vector<std::string>& directories) {
    for (const std::string& directory : directories) {
        if (::chdir(directory.c_str()) == 0) continue;
        // Kept at once, because shown_in_message makes library calls that may change errno.
        const int cause = errno;
        std::fprintf(stderr, "tamborix: cannot change to directory '%s': %s\n",
                     shown_in_message(directory).c_str(), std::strerror(cause));
        return false;
    }
    return true;
}

}  // namespace tamborix
