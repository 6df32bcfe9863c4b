// Audio output on the sound card through ALSA's "default" PCM.
#pragma once

#include <memory>

#include "sound/audio_output.h"

namespace tamborix {

// Null when no device opens; libasound stays quiet either way.
std::unique_ptr<AudioOutput> open_alsa_output();

}  // namespace tamborix
