#include "engine/audio/audio.h"

#include <dlfcn.h>
#include "engine/media/sdl_library.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "engine/audio/music.h"
#include "engine/audio/synth.h"
#include "engine/core/log.h"
#include "engine/core/run_state.h"
#include "engine/core/time.h"

namespace duckrail {
namespace {

// The run's sound state: the pause flag (kept without a device so that it reads back the
// same), the mute flag (the player's sound setting, apart from pausing), the music asked for,
// the running frame's cues and the captures.
struct SoundState {
  bool paused = false;
  bool muted = false;
  std::string music;
  std::vector<std::string> frameCues;
  std::int64_t cueFrame = -1;  // the frame that frameCues belong to
  std::vector<SoundCapture*> captures;
};

SoundState& State() {
  return RunState::Current().Get<SoundState>();
}

// The cues of the running frame: a new frame starts an empty list, whichever module or
// behaviour asks first.
std::vector<std::string>& FrameCueList() {
  SoundState& state = State();
  const std::int64_t frame = Engine::CurrentOrNull() ? Time::FrameCount() : 0;
  if (state.cueFrame != frame) {
    state.cueFrame = frame;
    state.frameCues.clear();
  }
  return state.frameCues;
}

// ALSA's library prints its own lines on stderr while SDL looks for a card that is not there
// (eight of them on a machine without sound). They are kept quiet here: the module's own line
// says what happened. SDL opens the same shared library, so the handler set here is the one
// it sees.
void QuietAlsaMessage(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
                      const char* /*format*/, ...) {}

void QuietAlsa() {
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

AudioModule* Current() {
  Engine* engine = Engine::CurrentOrNull();
  return engine ? engine->GetModule<AudioModule>() : nullptr;
}

// Makes the mixer with every sound and every music loop.
std::unique_ptr<SoundMixer> MakeMixer(int frequency) {
  auto mixer = std::make_unique<SoundMixer>(frequency);
  for (const std::string& name : SynthSoundNames()) {
    const std::vector<std::int16_t> pcm = SynthesizeSound(name, frequency);
    std::vector<float> samples(pcm.size());
    for (std::size_t i = 0; i < pcm.size(); ++i) samples[i] = static_cast<float>(pcm[i]) / 32767.0f;
    mixer->AddSound(name, std::move(samples));
  }
  for (const std::string& name : MusicNames()) mixer->AddMusic(name, ComposeMusic(name));
  return mixer;
}

}  // namespace

struct AudioModule::Impl {
  AudioOptions options;
  bool tried = false;
  bool subsystem = false;
  bool open = false;
  std::string driver;
  std::unique_ptr<SoundMixer> mixer;
  int channels = 2;
  bool floatSamples = false;
  double pendingFrames = 0.0;  // without a device: frames owed to the mixer

  // The device's thread asks for each block here (the mixer takes its own lock).
  static void Feed(void* self, Uint8* stream, int bytes) {
    auto* impl = static_cast<Impl*>(self);
    if (impl->floatSamples) {
      impl->mixer->RenderFloat(
          std::span(reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / 4),
          impl->channels);
    } else {
      impl->mixer->Render(
          std::span(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(bytes) / 2),
          impl->channels);
    }
  }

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

  // Makes the mixer at the device's own rate and hands it the device's blocks.
  bool Connect(std::string& error) {
    int frequency = 0;
    Uint16 format = 0;
    int count = 0;
    if (Mixer().Mix_QuerySpec(&frequency, &format, &count) == 0) {
      error = Sdl().SDL_GetError();
      return false;
    }
    if (format != AUDIO_S16SYS && format != AUDIO_F32SYS) {
      error = "the device's sample format is neither 16-bit nor float";
      return false;
    }
    floatSamples = format == AUDIO_F32SYS;
    channels = std::max(count, 1);
    mixer = MakeMixer(frequency);
    Mixer().Mix_HookMusic(&Impl::Feed, this);
    return true;
  }

  ~Impl() {
    if (open) {
      Mixer().Mix_HookMusic(nullptr, nullptr);  // waits for a block being mixed
      Mixer().Mix_CloseAudio();
    }
    if (subsystem) Sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
};

AudioModule::AudioModule(const AudioOptions& options) : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
  if (options.mixWithoutDevice) {
    impl_->mixer = MakeMixer(options.frequency);
    ApplyState();
  }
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
  QuietAlsa();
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
  if (!impl_->Connect(error)) {
    Log::Warning("audio: the sound device cannot be used ({}); playing nothing", error);
    Mixer().Mix_CloseAudio();
    impl_->open = false;
    impl_->mixer.reset();
    return;
  }
  ApplyState();
}

AudioModule::~AudioModule() = default;

bool AudioModule::IsOpen() const {
  return impl_->open;
}

bool AudioModule::IsMixing() const {
  return impl_->mixer != nullptr;
}

std::string AudioModule::DriverName() const {
  return impl_->open ? impl_->driver : std::string();
}

bool AudioModule::Play(std::string_view name, float volume, float pitch, SoundBus bus) {
  if (!impl_->mixer || State().muted) return false;
  if (State().paused && bus == SoundBus::Effects) return false;
  if (!impl_->mixer->HasSound(name)) {
    Log::Warning("audio: no sound '{}'", name);
    return false;
  }
  return impl_->mixer->Play(name, volume, pitch, bus);
}

int AudioModule::PlayingCount() const {
  return impl_->mixer ? impl_->mixer->PlayingCount() : 0;
}

std::vector<std::string> AudioModule::SoundNames() const {
  return impl_->mixer ? impl_->mixer->SoundNames() : std::vector<std::string>();
}

MixMeter AudioModule::Meter() const {
  return impl_->mixer ? impl_->mixer->Meter() : MixMeter{};
}

void AudioModule::ApplyState() {
  SoundMixer* mixer = impl_->mixer.get();
  if (!mixer) return;
  const SoundState& state = State();
  mixer->SetHeld(state.paused);
  mixer->SetMuted(state.muted);
  mixer->PlayMusic(state.music);
}

void AudioModule::RunPhase(FramePhase phase, float dt) {
  if (phase != FramePhase::Input) return;
  if (impl_->open || !impl_->mixer) return;
  // Without a device the mixer keeps pace with the real frame time (an odd time mixes nothing).
  if (std::isfinite(dt) && dt > 0.0f) {
    impl_->pendingFrames += static_cast<double>(std::min(dt, 1.0f)) * impl_->mixer->SampleRate();
  }
  const auto frames = static_cast<int>(impl_->pendingFrames);
  impl_->pendingFrames -= frames;
  impl_->mixer->Advance(frames);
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

bool Audio::Start(std::string_view name, float volume, float pitch, SoundBus bus) {
  FrameCueList().emplace_back(name);
  for (SoundCapture* capture : State().captures) capture->names_.emplace_back(name);
  AudioModule* m = Current();
  return m && m->Play(name, volume, pitch, bus);
}

bool Audio::Play(std::string_view name, float volume, float pitch) {
  return Start(name, volume, pitch, SoundBus::Effects);
}

bool Audio::PlayInterface(std::string_view name, float volume) {
  return Start(name, volume, 1.0f, SoundBus::Interface);
}

void Audio::PlayMusic(std::string_view name) {
  SoundState& state = State();
  if (state.music == name) return;
  state.music = std::string(name);
  if (AudioModule* m = Current()) m->ApplyState();
}

const std::string& Audio::Music() {
  return State().music;
}

const std::vector<std::string>& Audio::FrameCues() {
  return FrameCueList();
}

MixMeter Audio::Meter() {
  AudioModule* m = Current();
  return m ? m->Meter() : MixMeter{};
}

void Audio::SetPaused(bool paused) {
  State().paused = paused;
  if (AudioModule* m = Current()) m->ApplyState();
}

bool Audio::IsPaused() {
  return State().paused;
}

void Audio::SetMuted(bool muted) {
  State().muted = muted;
  if (AudioModule* m = Current()) m->ApplyState();
}

bool Audio::IsMuted() {
  return State().muted;
}

bool Audio::Available() {
  AudioModule* m = Current();
  return m && m->IsOpen();
}

}  // namespace duckrail
