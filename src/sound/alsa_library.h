// libasound's functions, looked up when the library is first needed rather
// than when the program loads: loading and relocating it cost the start
// about half a millisecond, and the sound device opens on a thread of its
// own anyway.
#pragma once

#include <alsa/asoundlib.h>

#include <optional>

namespace tamborix {

// Each member is the library function of the same name.
#define TAMBORIX_ALSA_FUNCTIONS(FUNCTION)           \
    FUNCTION(snd_lib_error_set_handler)             \
    FUNCTION(snd_pcm_open)                          \
    FUNCTION(snd_pcm_set_params)                    \
    FUNCTION(snd_pcm_close)                         \
    FUNCTION(snd_pcm_hw_params_malloc)              \
    FUNCTION(snd_pcm_hw_params_current)             \
    FUNCTION(snd_pcm_hw_params_get_rate)            \
    FUNCTION(snd_pcm_hw_params_free)                \
    FUNCTION(snd_pcm_sw_params_malloc)              \
    FUNCTION(snd_pcm_sw_params_current)             \
    FUNCTION(snd_pcm_sw_params_set_start_threshold) \
    FUNCTION(snd_pcm_sw_params)                     \
    FUNCTION(snd_pcm_sw_params_free)                \
    FUNCTION(snd_pcm_nonblock)                      \
    FUNCTION(snd_pcm_drain)                         \
    FUNCTION(snd_pcm_drop)                          \
    FUNCTION(snd_pcm_prepare)                       \
    FUNCTION(snd_pcm_writei)                        \
    FUNCTION(snd_pcm_recover)                       \
    FUNCTION(snd_pcm_delay)

struct AlsaLibrary {
#define TAMBORIX_ALSA_MEMBER(name) decltype(&::name) name = nullptr;
    TAMBORIX_ALSA_FUNCTIONS(TAMBORIX_ALSA_MEMBER)
#undef TAMBORIX_ALSA_MEMBER
};

// The installed library's name, as programs linked with it ask for it.
inline constexpr const char* alsa_library_name = "libasound.so.2";

// Loads the library of that name for the rest of the process; nothing when
// it does not load or lacks a function.
std::optional<AlsaLibrary> load_alsa_library(const char* name);

}  // namespace tamborix
