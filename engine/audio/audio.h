// Sound: a few short effects synthesised at start-up and played by name through SDL2_mixer,
// and the engine-wide pause and mute flags of all audio output.
//
// InstallAudio opens the sound device (a deferred module at its OpenDevice()); where none exists it
// falls back to SDL's dummy driver (also chosen with SDL_AUDIODRIVER=dummy) and says so in one line
// (the sound library's own messages about the missing card are kept off the terminal), and when no
// device opens at all it logs one line and plays nothing: the game runs the same either way. While
// paused, playing sounds stop where they are and resume when unpaused; sounds started while paused
// are dropped. The pause flag lives outside the device, so it reads back the same with or without
// sound.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
  /// Plays the sound called `name` at `volume` (0 to 1); false when nothing starts.
  bool Play(std::string_view name, float volume = 1.0f);
  /// How many sounds are playing now (paused ones included).
  int PlayingCount() const;
  /// The names of the sounds that Play knows.
  std::vector<std::string> SoundNames() const;
  /// Applies the engine-wide pause flag to the device.
  void ApplyPause(bool paused);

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
  /// Plays a sound by name ("shot", "quack", "hit", "splash", "pop", "win", "lose").
  static bool Play(std::string_view name, float volume = 1.0f);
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
};

}  // namespace duckrail
