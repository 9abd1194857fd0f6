// The software mixer behind all sound output: effect voices by name, one music loop with a
// cross-fade, headroom and a peak limiter, and the meters that tell what left it.
//
// It knows no device: the audio module feeds the device from Render() (on the device's own
// thread), or calls it frame by frame without one. Every call takes the mixer's lock, so the
// game's thread and the device's may call it at once; a render holds the lock for one block.
//
// Levels: each bus has its own gain (effects loud, music quiet under them), their sum passes a
// limiter that lowers the gain at once when a sample would pass its ceiling and lets it back up
// over a tenth of a second, so the output never reaches full scale. The meters count what would
// have clipped without the limiter and what reached full scale after it (nothing, when all is
// well).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace duckrail {

struct MusicPiece;

/// Where a sound plays: effects and music hold while the game is paused; interface sounds (the
/// buttons of a menu) play on.
enum class SoundBus { Effects, Interface };

/// What the mixer has put out since it was made.
struct MixMeter {
  /// Frames rendered.
  std::int64_t frames = 0;
  /// The highest output sample, as a share of full scale (0 to 1).
  float peak = 0.0f;
  /// The highest sample of the sum before the limiter (may pass 1).
  float mixPeak = 0.0f;
  /// Output samples at full scale or beyond (clipped). Zero while the limiter works.
  std::int64_t clippedSamples = 0;
  /// Samples of the sum that would have clipped without the limiter.
  std::int64_t overSamples = 0;
};

class SoundMixer {
 public:
  /// The limiter's ceiling, as a share of full scale.
  static constexpr float kCeiling = 0.89f;
  /// The most sounds that play at once; one more is skipped.
  static constexpr int kVoices = 32;

  explicit SoundMixer(int sampleRate);
  ~SoundMixer();
  SoundMixer(const SoundMixer&) = delete;
  SoundMixer& operator=(const SoundMixer&) = delete;

  int SampleRate() const { return rate_; }

  /// Adds (or replaces) a sound: mono samples in [-1, 1] at the mixer's rate.
  void AddSound(std::string name, std::vector<float> samples);
  bool HasSound(std::string_view name) const;
  std::vector<std::string> SoundNames() const;
  /// Adds (or replaces) a music loop under its name.
  void AddMusic(std::string name, std::shared_ptr<const MusicPiece> piece);

  /// Starts a sound at `volume` (0 to 1) and `pitch` (the playback rate, 0.25 to 4); false when
  /// the name is unknown, the mixer is muted, the bus is held or every voice is busy.
  bool Play(std::string_view name, float volume, float pitch, SoundBus bus);
  /// Cross-fades to the music loop `name` ("" fades the music out); the same loop goes on.
  void PlayMusic(std::string_view name);
  /// The music loop playing (or fading in), "" for none.
  std::string Music() const;

  /// Holds (true) or lets go of effects and music where they are; interface sounds play on.
  void SetHeld(bool held);
  /// Mutes all output: playing sounds stop, new ones are dropped, the music is silent (and
  /// stands still) until unmuted.
  void SetMuted(bool muted);
  /// Stops every sound (the music too).
  void StopAll();
  /// Sounds playing now (held ones included; the music not).
  int PlayingCount() const;

  /// Mixes the next `frames` frames into `out` (interleaved, `channels` per frame): mono gets
  /// the sum, stereo both sides, further channels silence.
  void Render(std::span<std::int16_t> out, int channels);
  /// The same as floats (for checks and captures).
  void RenderFloat(std::span<float> out, int channels);
  /// Mixes and drops `frames` frames: the meters and the sounds move on as if heard.
  void Advance(int frames);

  MixMeter Meter() const;

 private:
  struct Impl;
  void MixBlock(int frames);
  template <typename Sample, typename Convert>
  void Interleave(std::span<Sample> out, int channels, Convert convert);
  int rate_;
  mutable std::mutex mutex_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace duckrail
