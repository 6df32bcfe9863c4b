// The number of the run-time error an action raises, for tests that expect
// one or expect none.
#pragma once

#include <optional>
#include <utility>

#include "runtime/run_time_error.h"

namespace tamborix::test_support {

// Nothing when the action raises no run-time error.
template <typename Action>
std::optional<int> error_of(Action&& action) {
    try {
        std::forward<Action>(action)();
    } catch (const RunTimeError& e) {
        return e.number();
    }
    return std::nullopt;
}

}  // namespace tamborix::test_support
