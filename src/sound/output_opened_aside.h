// An audio output whose device is opened on a thread of its own, so that
// the first screen never waits for the sound library to read its
// configuration. What is played before the device is open is handed on, in
// order, as soon as it is; with no device it is dropped. The tones' times
// are the speaker's and do not depend on when the device opens.
#pragma once

#include <functional>
#include <memory>

#include "sound/audio_output.h"

namespace tamborix {

using OpenAudioOutput = std::function<std::unique_ptr<AudioOutput>()>;

// Starts opening at once; `open` runs on the new thread and may return null.
std::unique_ptr<AudioOutput> open_output_aside(OpenAudioOutput open);

}  // namespace tamborix
