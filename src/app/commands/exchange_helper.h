// The exchange commands run in a helper program of their own, found beside
// the running program (a build) or in the installed helper directory. The
// program's own start thus never loads the formats' libraries.
#pragma once

#include <string>
#include <vector>

namespace tamborix {

inline constexpr const char* exchange_helper_name = "tamborix-exchange";

// Where the helper is looked for, first to last, for a program in
// `program_directory`.
std::vector<std::string> exchange_helper_places(const std::string& program_directory);

// Replaces this process with the helper, given the same arguments. Returns
// only when no helper could be started, after one line on standard error
// naming `option`; the status is then 1.
int run_exchange_helper(char** argv, const char* option);

}  // namespace tamborix
