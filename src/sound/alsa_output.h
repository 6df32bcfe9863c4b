// Audio output on the sound card through ALSA's "default" PCM.
#pragma once

#include <memory>

#include "sound/audio_output.h"

namespace tamborix {

// Null when no device opens; libasound stays quiet either way. The library
// is loaded by the first call, on the calling thread.
std::unique_ptr<AudioOutput> open_alsa_output();

// The same with the library of this name; null too when it does not load.
std::unique_ptr<AudioOutput> open_alsa_output_from(const char* library);

}  // namespace tamborix
