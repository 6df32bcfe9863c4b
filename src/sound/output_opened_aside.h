// An audio output whose device is opened on a thread of its own, so that
// the first screen never waits for the sound library to load and read its
// configuration. The thread starts when the output is asked to open (the
// program asks once its first picture is up, since starting a thread costs
// the start too) or at the first play, whichever comes first. What is played
// or cut before the device is open is handed on, in order, as soon as it is;
// with no device it is dropped. The tones' times are the speaker's and do
// not depend on when the device opens. Called from one thread. The end waits
// for an opening only briefly: one that does not come back is left behind.
#pragma once

#include <functional>
#include <memory>

#include "sound/audio_output.h"

namespace tamborix {

using OpenAudioOutput = std::function<std::unique_ptr<AudioOutput>()>;

// `open` runs on the new thread and may return null.
std::unique_ptr<AudioOutput> open_output_aside(OpenAudioOutput open);

}  // namespace tamborix
