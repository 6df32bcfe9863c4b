#include "sound/alsa_library.h"

#include <dlfcn.h>

namespace tamborix {

std::optional<AlsaLibrary> load_alsa_library(const char* name) {
    // Never closed: the library may run handlers of its own at exit.
    void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return std::nullopt;
    AlsaLibrary library;
    bool complete = true;
#define TAMBORIX_ALSA_LOOK_UP(function)                                                     \
    library.function = reinterpret_cast<decltype(&::function)>(::dlsym(handle, #function)); \
    complete = complete && library.function != nullptr;
    TAMBORIX_ALSA_FUNCTIONS(TAMBORIX_ALSA_LOOK_UP)
#undef TAMBORIX_ALSA_LOOK_UP
    if (!complete) return std::nullopt;
    return library;
}

}  // namespace tamborix
