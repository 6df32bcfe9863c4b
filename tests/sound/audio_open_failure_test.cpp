// With no PCM or no audio library to be had, there is no output and nothing
// is said: the speaker then keeps its time in silence.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "sound/alsa_output.h"
#include "support/temporary_directory.h"

namespace tamborix {
namespace {

namespace fs = std::filesystem;

TEST(AudioOpenFailure, NoDeviceGivesNoOutputAndNoMessage) {
    const test_support::TemporaryDirectory made;
    const fs::path dir = made.path();
    std::ofstream(dir / "empty.conf").close();
    setenv("ALSA_CONFIG_PATH", (dir / "empty.conf").c_str(), 1);

    std::fflush(stderr);
    const int saved = dup(2);
    FILE* captured = std::fopen((dir / "stderr").c_str(), "w");
    ASSERT_NE(captured, nullptr);
    dup2(fileno(captured), 2);
    auto output = open_alsa_output();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(captured);

    EXPECT_EQ(output, nullptr);
    std::ifstream in(dir / "stderr");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "");
}

TEST(AudioOpenFailure, ALibraryThatDoesNotLoadOrLacksAFunctionGivesNoOutput) {
    for (const char* library : {"libtamborix-no-such-library.so.2", "libc.so.6"}) {
        EXPECT_EQ(open_alsa_output_from(library), nullptr) << library;
    }
}

}  // namespace
}  // namespace tamborix
