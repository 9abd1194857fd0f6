// Sound: short effects synthesised at start-up and played by name, music loops by mood, and the
// engine-wide pause and mute flags of all audio output. Everything is mixed by our own mixer
// (engine/audio/mixer.h: headroom and a limiter, so the output never clips); SDL2_mixer only
// opens the device and asks the mixer for each block. All device code lives in this module.
//
// InstallAudio opens the sound device (a deferred module at its OpenDevice()); where none exists it
// falls back to SDL's dummy driver (also chosen with SDL_AUDIODRIVER=dummy) and says so in one line
// (the sound library's own messages about the missing card are kept off the terminal), and when no
// device opens at all it logs one line and plays nothing: the game runs the same either way. While
// paused, playing effects and the music stop where they are and resume when unpaused; effects
// started while paused are dropped, interface sounds (menu buttons) play. The pause flag, the
// mute flag and the music asked for live outside the device, so they read back the same with or
// without sound, and a device opened later starts the music asked for before.
//
// For checks of what a player hears (`Audio::FrameCues`, `Audio::Meter`): the names of the
// sounds asked for in the running frame, and the mixer's meters (peak, clipped samples). Without
// a device the meters stay at zero, unless `AudioOptions::mixWithoutDevice` has the module mix
// frame by frame as if it were heard.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/mixer.h"
#include "engine/core/engine.h"

namespace duckrail {

/// How the sound device is opened.
struct AudioOptions {
  /// Open no device at all (silent runs).
  bool disabled = false;
  /// Try SDL's dummy driver when the normal device cannot open.
  bool fallbackToDummy = true;
  /// Sample rate of the device and of the synthesised sounds.
  int frequency = 44100;
  /// Open the device at the first OpenDevice() instead of at install: a window opens it once
  /// its first frame is on screen, so that the sound library, the device and the sounds'
  /// synthesis do not hold that frame back. Sounds asked for before are dropped.
  bool deferred = false;
  /// With no device open, mix anyway, frame by frame by the real frame time, and drop the
  /// samples: the meters then read as if the sound were heard (headless checks).
  bool mixWithoutDevice = false;
};

/// The engine module that owns the sound device and the sounds.
class AudioModule final : public EngineModule {
 public:
  explicit AudioModule(const AudioOptions& options = {});
  ~AudioModule() override;
  AudioModule(const AudioModule&) = delete;
  AudioModule& operator=(const AudioModule&) = delete;

  /// Opens the device and loads the sounds, once (later calls do nothing; a disabled module
  /// never opens).
  void OpenDevice();
  /// True when a device is open and the sounds are loaded.
  bool IsOpen() const;
  /// The SDL audio driver in use ("" when closed).
  std::string DriverName() const;
  /// True when a mixer runs (a device is open, or the module mixes without one).
  bool IsMixing() const;
  /// Plays the sound called `name` at `volume` (0 to 1) and `pitch` (playback rate) on `bus`;
  /// false when nothing starts.
  bool Play(std::string_view name, float volume = 1.0f, float pitch = 1.0f,
            SoundBus bus = SoundBus::Effects);
  /// How many sounds are playing now (paused ones included; the music not).
  int PlayingCount() const;
  /// The names of the sounds that Play knows.
  std::vector<std::string> SoundNames() const;
  /// The mixer's meters (zero while none runs).
  MixMeter Meter() const;
  /// Applies the engine-wide flags and the music asked for to the mixer.
  void ApplyState();
  /// Without a device (and with `mixWithoutDevice`), mixes the frame's length of sound.
  void RunPhase(FramePhase phase, float dt) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// Opens the sound device (or not, see the top of this header) and adds the module.
AudioModule& InstallAudio(Engine& engine, const AudioOptions& options = {});

/// Collects the name of every sound asked for while it lives, whether or not a device plays
/// it (nesting allowed). For tests.
class SoundCapture {
 public:
  SoundCapture();
  ~SoundCapture();
  SoundCapture(const SoundCapture&) = delete;
  SoundCapture& operator=(const SoundCapture&) = delete;

  const std::vector<std::string>& Names() const { return names_; }
  void Clear() { names_.clear(); }

 private:
  friend class Audio;
  std::vector<std::string> names_;
};

/// The game's view of sound.
class Audio {
 public:
  /// Plays an effect by name (SynthSoundNames: "shot", "quack", "hit", "hurt", "win"...) at
  /// `volume` (0 to 1) and `pitch` (the playback rate: 2 is an octave up). Held by the pause.
  static bool Play(std::string_view name, float volume = 1.0f, float pitch = 1.0f);
  /// Plays an interface sound (a button): heard while the game is paused, silent when muted.
  static bool PlayInterface(std::string_view name, float volume = 1.0f);
  /// Cross-fades to the music of a mood ("menu", "play", "boss"; "" for none); asking again
  /// for the loop that plays changes nothing.
  static void PlayMusic(std::string_view name);
  /// The music asked for last ("" for none), with or without a device.
  static const std::string& Music();
  /// The names of the sounds asked for since the running frame began, in order, whether or
  /// not a device plays them (a muted or paused game drops them but still lists them). Read
  /// after a frame, it holds that whole frame's sounds.
  static const std::vector<std::string>& FrameCues();
  /// The mixer's meters since the module opened: the output peak, the samples that reached
  /// full scale (clipped: none while the limiter works) and those it kept from clipping.
  /// All zero while no mixer runs (headless, unless `mixWithoutDevice`).
  static MixMeter Meter();
  /// Pauses (true) or resumes (false) all audio output.
  static void SetPaused(bool paused);
  /// The engine-wide pause flag.
  static bool IsPaused();
  /// Mutes (true) or unmutes all sound: playing sounds stop, new ones are dropped. Apart from
  /// the pause flag, so that pausing and resuming the game keeps the player's choice.
  static void SetMuted(bool muted);
  /// The engine-wide mute flag.
  static bool IsMuted();
  /// True when a sound device is open.
  static bool Available();

 private:
  static bool Start(std::string_view name, float volume, float pitch, SoundBus bus);
};

}  // namespace duckrail
