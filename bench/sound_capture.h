// A sound device for the program that writes its samples to a WAV file: an
// ALSA configuration whose default PCM is a file over a device that takes
// samples as fast as they come (the program paces them by its own clock).
// Give the program ALSA_CONFIG_PATH = the file this returns, and optionally
// TONE_CAPTURE = the WAV file's path (default: tone-capture.wav in the
// program's working directory).
#pragma once

#include <filesystem>

namespace tamborix::bench {

std::filesystem::path write_capture_config(const std::filesystem::path& directory);

}  // namespace tamborix::bench
