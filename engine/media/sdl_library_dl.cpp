// The desktop's way to the media libraries: each is opened from the system's shared libraries
// when first needed.
#include <dlfcn.h>

#include "engine/media/sdl_library.h"

namespace duckrail {

namespace media_detail {

bool Resolve(const char* file, std::span<const char* const> names, std::span<void*> slots,
             std::string& error) {
  void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    error = std::string("cannot load ") + file + ": " + (why ? why : "unknown error");
    return false;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    dlerror();
    slots[i] = dlsym(library, names[i]);
    if (!slots[i]) {
      error = std::string(file) + " has no " + names[i] + " (the version installed is too old)";
      for (void*& slot : slots) slot = nullptr;
      dlclose(library);
      return false;
    }
  }
  // The library stays open for the rest of the process: its calls live in the tables below.
  return true;
}

}  // namespace media_detail

bool SdlLoaded() {
  void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
  if (!library) return false;
  dlclose(library);
  return true;
}

}  // namespace duckrail
