#include <dlfcn.h>

#include "engine/audio/driver_messages.h"

namespace duckrail {
namespace {

// ALSA's library prints its own lines on stderr while SDL looks for a card that is not there
// (eight of them on a machine without sound). They are kept quiet here: the module's own line
// says what happened. SDL opens the same shared library, so the handler set here is the one
// it sees.
void QuietAlsaMessage(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
                      const char* /*format*/, ...) {}

}  // namespace

void QuietDriverMessages() {
  static const bool done = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return true;  // no ALSA, nothing to quiet
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler) setHandler(&QuietAlsaMessage);
    return true;  // the library stays loaded for SDL
  }();
  (void)done;
}

}  // namespace duckrail
