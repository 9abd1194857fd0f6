/*
 * Opens each media library at most once, on first use, and hands out its table of function
 * pointers. The Load functions and the accessors share one function-local static per library, so
 * whichever runs first does the opening and later calls see the same outcome, failures included.
 * The Load functions report a failure as text, while the accessors abort on it.
 */
#include "engine/media/sdl_library.h"

#include <array>
#include <cstdlib>

#include "engine/core/log.h"

namespace duckrail {

namespace {

// A table of calls and the outcome of opening its library, filled on first use.
template <typename Calls>
struct Loaded {
  Calls calls;
  bool ok = false;
  std::string error;
};

#define DUCKRAIL_CALL_NAME(name) #name,
// Relies on names and slots coming from the same list in the same order: SDL_QuitSubSystem, second
// in its list, takes slots[1]. After a failed Resolve the slots are null, so the pointers are too.
#define DUCKRAIL_CALL_FILL(name) \
  loaded.calls.name = reinterpret_cast<decltype(loaded.calls.name)>(slots[i++]);
#define DUCKRAIL_OPEN(Calls, file, LIST)                                  \
  [] {                                                                    \
    static const std::array kNames = {LIST(DUCKRAIL_CALL_NAME)};          \
    Loaded<Calls> loaded;                                                 \
    std::array<void*, kNames.size()> slots{};                             \
    loaded.ok = media_detail::Resolve(file, kNames, slots, loaded.error); \
    std::size_t i = 0;                                                    \
    LIST(DUCKRAIL_CALL_FILL)                                              \
    return loaded;                                                        \
  }()

const Loaded<SdlCalls>& SdlLibrary() {
  static const Loaded<SdlCalls> loaded =
      DUCKRAIL_OPEN(SdlCalls, "libSDL2-2.0.so.0", DUCKRAIL_SDL_CALLS);
  return loaded;
}

const Loaded<TtfCalls>& TtfLibrary() {
  static const Loaded<TtfCalls> loaded =
      DUCKRAIL_OPEN(TtfCalls, "libSDL2_ttf-2.0.so.0", DUCKRAIL_TTF_CALLS);
  return loaded;
}

const Loaded<MixerCalls>& MixerLibrary() {
  static const Loaded<MixerCalls> loaded =
      DUCKRAIL_OPEN(MixerCalls, "libSDL2_mixer-2.0.so.0", DUCKRAIL_MIXER_CALLS);
  return loaded;
}

#undef DUCKRAIL_OPEN
#undef DUCKRAIL_CALL_FILL
#undef DUCKRAIL_CALL_NAME

template <typename Calls>
bool Outcome(const Loaded<Calls>& loaded, std::string& error) {
  // On success the caller's string is left untouched.
  if (!loaded.ok) error = loaded.error;
  return loaded.ok;
}

template <typename Calls>
const Calls& CallsOf(const Loaded<Calls>& loaded, const char* what) {
  // An accessor called first opens the library itself, so this stops the program only if that
  // opening failed.
  if (!loaded.ok) {
    // A caller skipped its Load…() check: a fault in the engine, not in the player's machine.
    Log::Error("{} was used without being loaded: {}", what, loaded.error);
    std::abort();
  }
  return loaded.calls;
}

}  // namespace

bool LoadSdl(std::string& error) {
  return Outcome(SdlLibrary(), error);
}

bool LoadTtf(std::string& error) {
  // SDL2 goes first; if it fails, SDL2_ttf is not tried and the error is SDL2's.
  return LoadSdl(error) && Outcome(TtfLibrary(), error);
}

bool LoadMixer(std::string& error) {
  return LoadSdl(error) && Outcome(MixerLibrary(), error);
}

const SdlCalls& Sdl() {
  return CallsOf(SdlLibrary(), "SDL2");
}

const TtfCalls& Ttf() {
  return CallsOf(TtfLibrary(), "SDL2_ttf");
}

const MixerCalls& Mixer() {
  return CallsOf(MixerLibrary(), "SDL2_mixer");
}

}  // namespace duckrail
