/*
 * Holds one process-wide flag that any thread may set or read.
 */
#include "sound/audio_output.h"

#include <atomic>

namespace tamborix {

namespace {
std::atomic<bool> g_left_running{false};
}

void note_audio_left_running() {
    g_left_running = true;
}

bool audio_left_running() {
    return g_left_running;
}

}  // namespace tamborix
