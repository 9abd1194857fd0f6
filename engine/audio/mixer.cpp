#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "engine/audio/music.h"

namespace duckrail {
namespace {

// Bus levels: effects at about half scale each, so that two or three at once stay under the
// ceiling; interface clicks a little lower; the music well under the effects.
constexpr float kEffectsGain = 0.5f;
constexpr float kInterfaceGain = 0.4f;
constexpr float kMusicGain = 0.3f;
constexpr float kMusicFadeSeconds = 1.0f;
constexpr float kLimiterReleaseSeconds = 0.1f;
constexpr int kBlock = 256;

struct Clip {
  std::vector<float> samples;
};

struct EffectVoice {
  std::shared_ptr<const Clip> clip;
  double position = 0.0;
  float step = 1.0f;
  float gain = 1.0f;
  SoundBus bus = SoundBus::Effects;
};

struct MusicTrack {
  std::string name;
  MusicPlayer player;
  float level = 0.0f;   // the fade's level now
  float target = 1.0f;  // where the fade goes
};

}  // namespace

struct SoundMixer::Impl {
  std::map<std::string, std::shared_ptr<const Clip>, std::less<>> sounds;
  std::map<std::string, std::shared_ptr<const MusicPiece>, std::less<>> pieces;
  std::vector<EffectVoice> voices;
  std::optional<MusicTrack> music;    // the loop playing or fading in
  std::optional<MusicTrack> leaving;  // the loop fading out
  bool held = false;
  bool muted = false;
  float envelope = 0.0f;
  float release = 0.0f;
  float fadeStep = 0.0f;
  MixMeter meter;
  float block[kBlock] = {};
  float musicBlock[kBlock] = {};
};

SoundMixer::SoundMixer(int sampleRate)
    : rate_(std::max(sampleRate, 1000)), impl_(std::make_unique<Impl>()) {
  impl_->voices.reserve(kVoices);
  impl_->release = std::exp(-1.0f / (kLimiterReleaseSeconds * static_cast<float>(rate_)));
  impl_->fadeStep = 1.0f / (kMusicFadeSeconds * static_cast<float>(rate_));
}

SoundMixer::~SoundMixer() = default;

void SoundMixer::AddSound(std::string name, std::vector<float> samples) {
  auto clip = std::make_shared<Clip>();
  clip->samples = std::move(samples);
  std::lock_guard lock(mutex_);
  impl_->sounds[std::move(name)] = std::move(clip);
}

bool SoundMixer::HasSound(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return impl_->sounds.find(name) != impl_->sounds.end();
}

std::vector<std::string> SoundMixer::SoundNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& [name, clip] : impl_->sounds) names.push_back(name);
  return names;
}

void SoundMixer::AddMusic(std::string name, std::shared_ptr<const MusicPiece> piece) {
  std::lock_guard lock(mutex_);
  if (piece) impl_->pieces[std::move(name)] = std::move(piece);
}

bool SoundMixer::Play(std::string_view name, float volume, float pitch, SoundBus bus) {
  std::lock_guard lock(mutex_);
  Impl& m = *impl_;
  if (m.muted || (m.held && bus == SoundBus::Effects)) return false;
  auto it = m.sounds.find(name);
  if (it == m.sounds.end()) return false;
  if (static_cast<int>(m.voices.size()) >= kVoices) return false;  // all busy: skipped
  // NaN volumes or pitches (an odd caller) play nothing rather than noise.
  if (!(volume > 0.0f)) return false;
  const float rate = std::isfinite(pitch) ? std::clamp(pitch, 0.25f, 4.0f) : 1.0f;
  const float busGain = bus == SoundBus::Interface ? kInterfaceGain : kEffectsGain;
  m.voices.push_back({it->second, 0.0, rate, busGain * std::min(volume, 1.0f), bus});
  return true;
}

void SoundMixer::PlayMusic(std::string_view name) {
  std::lock_guard lock(mutex_);
  Impl& m = *impl_;
  if (m.music && m.music->name == name) {
    m.music->target = 1.0f;
    return;
  }
  // The loop playing fades out from where it is; one already leaving is cut.
  if (m.music) {
    m.leaving = std::move(m.music);
    m.leaving->target = 0.0f;
    m.music.reset();
  }
  if (name.empty()) return;
  auto it = m.pieces.find(name);
  if (it == m.pieces.end()) return;
  m.music.emplace(MusicTrack{std::string(name), MusicPlayer(it->second, rate_), 0.0f, 1.0f});
}

std::string SoundMixer::Music() const {
  std::lock_guard lock(mutex_);
  return impl_->music ? impl_->music->name : std::string();
}

void SoundMixer::SetHeld(bool held) {
  std::lock_guard lock(mutex_);
  impl_->held = held;
}

void SoundMixer::SetMuted(bool muted) {
  std::lock_guard lock(mutex_);
  impl_->muted = muted;
  if (muted) impl_->voices.clear();
}

void SoundMixer::StopAll() {
  std::lock_guard lock(mutex_);
  impl_->voices.clear();
  impl_->music.reset();
  impl_->leaving.reset();
}

int SoundMixer::PlayingCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(impl_->voices.size());
}

MixMeter SoundMixer::Meter() const {
  std::lock_guard lock(mutex_);
  return impl_->meter;
}

// Mixes `frames` (at most one block) into impl_->block, through the limiter. The lock is held.
void SoundMixer::MixBlock(int frames) {
  Impl& m = *impl_;
  float* out = m.block;
  std::fill(out, out + frames, 0.0f);
  m.meter.frames += frames;
  if (m.muted) return;

  for (EffectVoice& v : m.voices) {
    if (m.held && v.bus == SoundBus::Effects) continue;
    const std::vector<float>& s = v.clip->samples;
    const double last = static_cast<double>(s.size()) - 1.0;
    for (int i = 0; i < frames && v.position < last; ++i) {
      const auto at = static_cast<std::size_t>(v.position);
      const float frac = static_cast<float>(v.position - static_cast<double>(at));
      out[i] += v.gain * (s[at] + (s[at + 1] - s[at]) * frac);
      v.position += v.step;
    }
    if (v.position >= last) v.position = -1.0;  // done
  }
  std::erase_if(m.voices, [](const EffectVoice& v) { return v.position < 0.0; });

  if (!m.held) {
    for (std::optional<MusicTrack>* track : {&m.music, &m.leaving}) {
      if (!*track) continue;
      MusicTrack& t = **track;
      std::fill(m.musicBlock, m.musicBlock + frames, 0.0f);
      t.player.Render(m.musicBlock, frames, kMusicGain * t.player.Piece().gain);
      for (int i = 0; i < frames; ++i) {
        if (t.level < t.target) {
          t.level = std::min(t.target, t.level + m.fadeStep);
        } else if (t.level > t.target) {
          t.level = std::max(t.target, t.level - m.fadeStep);
        }
        out[i] += t.level * m.musicBlock[i];
      }
    }
    if (m.leaving && m.leaving->level <= 0.0f) m.leaving.reset();
  }

  // The limiter: its envelope jumps to every louder sample and sinks back slowly; the gain
  // keeps the sample at the envelope's ceiling, so no output sample passes it.
  for (int i = 0; i < frames; ++i) {
    const float level = std::abs(out[i]);
    m.meter.mixPeak = std::max(m.meter.mixPeak, level);
    if (level >= 1.0f) ++m.meter.overSamples;
    m.envelope = std::max(level, m.envelope * m.release);
    if (m.envelope > kCeiling) out[i] *= kCeiling / m.envelope;
    const float shown = std::abs(out[i]);
    m.meter.peak = std::max(m.meter.peak, shown);
    if (shown >= 1.0f) ++m.meter.clippedSamples;
  }
}

// Mixes block after block into `out`, `channels` interleaved: the first two channels get the
// mono mix as `convert` turns it into a sample, any further channel silence.
template <typename Sample, typename Convert>
void SoundMixer::Interleave(std::span<Sample> out, int channels, Convert convert) {
  channels = std::max(channels, 1);
  std::lock_guard lock(mutex_);
  const std::size_t total = out.size() / static_cast<std::size_t>(channels);
  for (std::size_t done = 0; done < total;) {
    const int n = static_cast<int>(std::min<std::size_t>(kBlock, total - done));
    MixBlock(n);
    for (int i = 0; i < n; ++i) {
      const Sample sample = convert(impl_->block[i]);
      Sample* frame =
          &out[(done + static_cast<std::size_t>(i)) * static_cast<std::size_t>(channels)];
      for (int c = 0; c < channels; ++c) frame[c] = c < 2 ? sample : Sample{};
    }
    done += static_cast<std::size_t>(n);
  }
}

void SoundMixer::RenderFloat(std::span<float> out, int channels) {
  Interleave(out, channels, [](float s) { return s; });
}

void SoundMixer::Render(std::span<std::int16_t> out, int channels) {
  Interleave(out, channels, [](float s) {
    return static_cast<std::int16_t>(std::lrint(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
  });
}

void SoundMixer::Advance(int frames) {
  std::lock_guard lock(mutex_);
  while (frames > 0) {
    const int n = std::min(frames, kBlock);
    MixBlock(n);
    frames -= n;
  }
}

}  // namespace duckrail
