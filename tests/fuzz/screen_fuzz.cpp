// Random operations on the screen model, decoded from the input bytes: after
// each one the cursor must be in range and a due wrap only at row 24, column
// 1; at each present step a picture kept from the change journal alone must
// equal the model.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "console/screen_test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string failure =
        tamborix::screen_test::run_operations(std::span<const std::uint8_t>(data, size));
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
