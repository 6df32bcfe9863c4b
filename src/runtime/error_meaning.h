// What a run-time error number means, in a few words for a message line.
#pragma once

#include <string_view>

namespace tamborix {

// Empty for a number the program never raises.
std::string_view error_meaning(int number);

}  // namespace tamborix
