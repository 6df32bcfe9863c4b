// The directories of -C, entered before anything else is done, so that the
// program, every command and the helper work on the occasion file there.
#pragma once

#include <string>
#include <vector>

namespace tamborix {

// Enters each directory in turn, each relative to the one before, as
// git -C and make -C do. False after one line on standard error naming the
// first that cannot be entered, and the system's reason.
bool enter_directories(const std::vector<std::string>& directories);

}  // namespace tamborix
