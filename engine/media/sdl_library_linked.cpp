// The browser's way to the media libraries: they are linked into the program (a page cannot
// open shared libraries), so each call is found in a table of the linked functions by name.
#include <cstring>
#include <utility>

#include "engine/media/sdl_library.h"

namespace duckrail {

namespace media_detail {

bool Resolve(const char* file, std::span<const char* const> names, std::span<void*> slots,
             std::string& error) {
#define DUCKRAIL_LINKED_CALL(name) {#name, reinterpret_cast<void*>(&::name)},
  static const std::pair<const char*, void*> kLinked[] = {
      DUCKRAIL_SDL_CALLS(DUCKRAIL_LINKED_CALL) DUCKRAIL_TTF_CALLS(DUCKRAIL_LINKED_CALL)
          DUCKRAIL_MIXER_CALLS(DUCKRAIL_LINKED_CALL)};
#undef DUCKRAIL_LINKED_CALL
  for (std::size_t i = 0; i < names.size(); ++i) {
    slots[i] = nullptr;
    for (const auto& [name, address] : kLinked) {
      if (std::strcmp(name, names[i]) == 0) slots[i] = address;
    }
    if (!slots[i]) {
      error = std::string(file) + " has no " + names[i] + " linked into this build";
      for (void*& slot : slots) slot = nullptr;
      return false;
    }
  }
  return true;
}

}  // namespace media_detail

bool SdlLoaded() {
  return true;  // linked in
}

}  // namespace duckrail
