#include "engine/audio/audio.h"

#include "engine/media/sdl_library.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>

#include "engine/audio/driver_messages.h"
#include "engine/audio/synth.h"
#include "engine/core/log.h"
#include "engine/core/run_state.h"

namespace duckrail {
namespace {

constexpr int kChannels = 16;

// The run's sound state: the pause flag (kept without a device so that it reads back the
// same), the mute flag (the player's sound setting, apart from pausing) and the captures.
struct SoundState {
  bool paused = false;
  bool muted = false;
  std::vector<SoundCapture*> captures;
};

SoundState& State() {
  return RunState::Current().Get<SoundState>();
}

AudioModule* Current() {
  Engine* engine = Engine::CurrentOrNull();
  return engine ? engine->GetModule<AudioModule>() : nullptr;
}

}  // namespace

struct AudioModule::Impl {
  AudioOptions options;
  bool tried = false;
  bool subsystem = false;
  bool open = false;
  std::string driver;
  std::map<std::string, Mix_Chunk*, std::less<>> chunks;

  bool TryOpen(int frequency, std::string& error) {
    if (Sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = Sdl().SDL_GetError();
      return false;
    }
    if (Mixer().Mix_OpenAudio(frequency, AUDIO_S16SYS, 2, 1024) != 0) {
      error = Sdl().SDL_GetError();
      Sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    subsystem = open = true;
    const char* name = Sdl().SDL_GetCurrentAudioDriver();
    driver = name ? name : "";
    return true;
  }

  void LoadSounds(int frequency) {
    Mixer().Mix_AllocateChannels(kChannels);
    for (const std::string& name : SynthSoundNames()) {
      const std::vector<std::uint8_t> wav = WavFile(SynthesizeSound(name, frequency), frequency);
      SDL_RWops* rw = Sdl().SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
      // The mixer converts the samples to the device's format and keeps its own copy.
      Mix_Chunk* chunk = rw ? Mixer().Mix_LoadWAV_RW(rw, 1) : nullptr;
      if (chunk) {
        chunks[name] = chunk;
      } else {
        Log::Warning("audio: sound '{}' could not be made: {}", name, Sdl().SDL_GetError());
      }
    }
  }

  ~Impl() {
    if (open) {
      Mixer().Mix_HaltChannel(-1);
      for (auto& [name, chunk] : chunks) Mixer().Mix_FreeChunk(chunk);
      Mixer().Mix_CloseAudio();
    }
    if (subsystem) Sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
};

AudioModule::AudioModule(const AudioOptions& options) : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
  if (!options.deferred) OpenDevice();
}

void AudioModule::OpenDevice() {
  if (impl_->tried || impl_->options.disabled) return;
  impl_->tried = true;
  const AudioOptions& options = impl_->options;
  std::string error;
  if (!LoadMixer(error)) {
    Log::Warning("audio: {}; the game plays without sound", error);
    return;
  }
  QuietDriverMessages();
  bool ok = impl_->TryOpen(options.frequency, error);
  bool dummy = false;
  if (!ok && options.fallbackToDummy) {
    // No device here (a server, a container): the dummy driver keeps the mixer running.
    std::string dummyError;
    Sdl().SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    ok = impl_->TryOpen(options.frequency, dummyError);
    Sdl().SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!ok) error += "; dummy driver: " + dummyError;
    dummy = ok;
  }
  if (dummy) Log::Warning("audio: no sound device ({}); the game plays without sound", error);
  if (!ok) {
    Log::Warning("audio: no sound device ({}); playing nothing", error);
    return;
  }
  impl_->LoadSounds(options.frequency);
  ApplyPause(State().paused);
}

AudioModule::~AudioModule() = default;

bool AudioModule::IsOpen() const {
  return impl_->open;
}

std::string AudioModule::DriverName() const {
  return impl_->open ? impl_->driver : std::string();
}

bool AudioModule::Play(std::string_view name, float volume) {
  if (!impl_->open || State().paused || State().muted) return false;
  auto it = impl_->chunks.find(name);
  if (it == impl_->chunks.end()) {
    Log::Warning("audio: no sound '{}'", name);
    return false;
  }
  const int channel = Mixer().Mix_GroupAvailable(-1);
  if (channel < 0) return false;  // every channel busy: this sound is skipped
  Mixer().Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
  return Mixer().Mix_PlayChannel(channel, it->second, 0) >= 0;
}

int AudioModule::PlayingCount() const {
  return impl_->open ? Mixer().Mix_Playing(-1) : 0;
}

std::vector<std::string> AudioModule::SoundNames() const {
  std::vector<std::string> names;
  for (const auto& [name, chunk] : impl_->chunks) names.push_back(name);
  return names;
}

void AudioModule::ApplyPause(bool paused) {
  if (!impl_->open) return;
  if (paused) {
    Mixer().Mix_Pause(-1);
  } else {
    Mixer().Mix_Resume(-1);
  }
}

AudioModule& InstallAudio(Engine& engine, const AudioOptions& options) {
  auto module = std::make_unique<AudioModule>(options);
  AudioModule& ref = *module;
  engine.AddModule(std::move(module));
  return ref;
}

SoundCapture::SoundCapture() {
  State().captures.push_back(this);
}

SoundCapture::~SoundCapture() {
  std::erase(State().captures, this);
}

bool Audio::Play(std::string_view name, float volume) {
  for (SoundCapture* capture : State().captures) capture->names_.emplace_back(name);
  AudioModule* m = Current();
  return m && m->Play(name, volume);
}

void Audio::SetPaused(bool paused) {
  State().paused = paused;
  if (AudioModule* m = Current()) m->ApplyPause(paused);
}

bool Audio::IsPaused() {
  return State().paused;
}

void Audio::SetMuted(bool muted) {
  State().muted = muted;
  AudioModule* m = Current();
  if (muted && m && m->IsOpen()) Mixer().Mix_HaltChannel(-1);
}

bool Audio::IsMuted() {
  return State().muted;
}

bool Audio::Available() {
  AudioModule* m = Current();
  return m && m->IsOpen();
}

}  // namespace duckrail
