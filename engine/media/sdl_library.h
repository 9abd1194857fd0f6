// SDL2, SDL2_ttf and SDL2_mixer, loaded when a window, a text raster or a sound first needs
// them. Headless runs and the content check never load them (nor the dozens of libraries they
// pull in: X11, Wayland, PulseAudio, FreeType, HarfBuzz, FluidSynth...).
//
// Each Load…() opens its library once and resolves every call the engine makes; a missing
// library or call is one line in `error`, never a crash. After a successful Load…(), the
// matching accessor hands out the calls:
//
//   std::string error;
//   if (!LoadSdl(error)) return Fail(error);
//   Sdl().SDL_InitSubSystem(SDL_INIT_VIDEO);
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <span>
#include <string>

namespace duckrail {

// The calls the engine makes, by library. A new call joins its list here.
#define DUCKRAIL_SDL_CALLS(X)           \
  X(SDL_InitSubSystem)                  \
  X(SDL_QuitSubSystem)                  \
  X(SDL_GetError)                       \
  X(SDL_SetHintWithPriority)            \
  X(SDL_ResetHint)                      \
  X(SDL_GetCurrentAudioDriver)          \
  X(SDL_GetCurrentVideoDriver)          \
  X(SDL_PollEvent)                      \
  X(SDL_GetPerformanceCounter)          \
  X(SDL_GetPerformanceFrequency)        \
  X(SDL_CreateWindow)                   \
  X(SDL_DestroyWindow)                  \
  X(SDL_GetWindowFromID)                \
  X(SDL_GetWindowFlags)                 \
  X(SDL_GetWindowSize)                  \
  X(SDL_GetWindowSizeInPixels)          \
  X(SDL_GetWindowDisplayIndex)          \
  X(SDL_GetCurrentDisplayMode)          \
  X(SDL_SetWindowFullscreen)            \
  X(SDL_SetWindowIcon)                  \
  X(SDL_GL_ResetAttributes)             \
  X(SDL_GL_SetAttribute)                \
  X(SDL_GL_CreateContext)               \
  X(SDL_GL_DeleteContext)               \
  X(SDL_GL_MakeCurrent)                 \
  X(SDL_GL_SetSwapInterval)             \
  X(SDL_GL_SwapWindow)                  \
  X(SDL_GL_GetDrawableSize)             \
  X(SDL_CreateRGBSurfaceWithFormatFrom) \
  X(SDL_ConvertSurfaceFormat)           \
  X(SDL_FreeSurface)                    \
  X(SDL_LockSurface)                    \
  X(SDL_UnlockSurface)

#define DUCKRAIL_TTF_CALLS(X) \
  X(TTF_WasInit)              \
  X(TTF_Init)                 \
  X(TTF_OpenFont)             \
  X(TTF_CloseFont)            \
  X(TTF_SetFontHinting)       \
  X(TTF_SetFontOutline)       \
  X(TTF_SizeUTF8)             \
  X(TTF_FontHeight)           \
  X(TTF_FontLineSkip)         \
  X(TTF_RenderUTF8_Blended)

#define DUCKRAIL_MIXER_CALLS(X) \
  X(Mix_OpenAudio)              \
  X(Mix_CloseAudio)             \
  X(Mix_QuerySpec)              \
  X(Mix_HookMusic)

#define DUCKRAIL_CALL_SLOT(name) decltype(&::name) name = nullptr;
struct SdlCalls {
  DUCKRAIL_SDL_CALLS(DUCKRAIL_CALL_SLOT)
};
struct TtfCalls {
  DUCKRAIL_TTF_CALLS(DUCKRAIL_CALL_SLOT)
};
struct MixerCalls {
  DUCKRAIL_MIXER_CALLS(DUCKRAIL_CALL_SLOT)
};
#undef DUCKRAIL_CALL_SLOT

/// Opens SDL2 (once; later calls give the first outcome). False with one line in `error` when
/// the library or one of its calls is missing.
bool LoadSdl(std::string& error);
/// Opens SDL2_ttf, and SDL2 with it.
bool LoadTtf(std::string& error);
/// Opens SDL2_mixer, and SDL2 with it.
bool LoadMixer(std::string& error);

/// The calls of a library whose Load…() succeeded.
const SdlCalls& Sdl();
const TtfCalls& Ttf();
const MixerCalls& Mixer();

/// True when SDL2 is already open in this process (by Load…() or by whatever linked it).
bool SdlLoaded();

namespace media_detail {
/// Opens `file` and fills `slots[i]` with the address of `names[i]`; on failure the slots are
/// left null and `error` names the file and what is missing.
bool Resolve(const char* file, std::span<const char* const> names, std::span<void*> slots,
             std::string& error);
}  // namespace media_detail

}  // namespace duckrail
