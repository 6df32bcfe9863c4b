/*
 * Writes a fixed ALSA configuration into the caller's directory and returns its path, ready for
 * ALSA_CONFIG_PATH.
 */
#include "sound_capture.h"

#include <fstream>

namespace tamborix::bench {

namespace {

// Complete by itself: ALSA_CONFIG_PATH replaces the system's configuration.
constexpr const char* capture_config = R"(pcm.!default {
    type file
    slave.pcm { type null }
    file {
        @func getenv
        vars [ TONE_CAPTURE ]
        default "tone-capture.wav"
    }
    format "wav"
    perm 0644
}
)";

}  // namespace

std::filesystem::path write_capture_config(const std::filesystem::path& directory) {
    const auto path = directory / "tone-capture.conf";
    // The stream is a temporary, closed at the end of this statement, so the text is out before a
    // program is launched with it.
    std::ofstream(path) << capture_config;
    return path;
}

}  // namespace tamborix::bench
