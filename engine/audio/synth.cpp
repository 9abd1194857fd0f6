/*
 * Computes the named sound effects from formulas and can wrap samples as a WAV file.
 * SynthesizeSound finds the recipe for a name, makes a Synth with a silent buffer of fixed length,
 * layers tones and filtered noise into it, and ends with Finish, which scales the sum and converts
 * it to 16-bit mono. Because of that scaling, the gains in a recipe set the balance between its
 * layers, not the loudness of the result. Each call makes its own Synth with the same noise seed,
 * so a name and rate give the same samples again within one build.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace duckrail {
namespace {

constexpr float kTwoPi = 6.28318530718f;

// The buffer length is set at construction, and layers add into it; whatever runs past its end is
// cut off. Noise layers draw from one sequence, so swapping two of them changes the samples.
struct Synth {
  int rate;
  std::vector<float> out;
  // Its own generator: sounds never disturb the game's shared random sequence.
  std::minstd_rand noise{12345u};

  Synth(int sampleRate, float seconds)
      : rate(sampleRate),
        out(static_cast<std::size_t>(seconds * static_cast<float>(sampleRate)), 0.0f) {}

  float T(std::size_t i) const { return static_cast<float>(i) / static_cast<float>(rate); }
  float Noise() { return std::uniform_real_distribution<float>(-1.0f, 1.0f)(noise); }

  // A tone whose frequency follows `freq(t)`, shaped by `wave(phase)` and `env(t)`, from `start`.
  template <typename Freq, typename Wave, typename Env>
  void Tone(float start, float length, Freq freq, Wave wave, Env env, float gain) {
    // Adding up the phase sample by sample lets the pitch slide without jumps, which sin(freq(t) *
    // t) would not give.
    float phase = 0.0f;
    const auto first = static_cast<std::size_t>(start * static_cast<float>(rate));
    const auto count = static_cast<std::size_t>(length * static_cast<float>(rate));
    for (std::size_t k = 0; k < count && first + k < out.size(); ++k) {
      // Time runs from the layer's own start, so freq and env read the same wherever in the sound
      // the layer sits.
      const float t = T(k);
      phase += freq(t) / static_cast<float>(rate);
      // Back into [0, 1), the range the wave functions expect.
      phase -= std::floor(phase);
      out[first + k] += gain * env(t) * wave(phase);
    }
  }

  // Noise through a one-pole low-pass (`smooth` near 1 is darker), shaped by `env(t)`.
  template <typename Env>
  void Noise(float start, float length, float smooth, Env env, float gain) {
    float y = 0.0f;
    const auto first = static_cast<std::size_t>(start * static_cast<float>(rate));
    const auto count = static_cast<std::size_t>(length * static_cast<float>(rate));
    for (std::size_t k = 0; k < count && first + k < out.size(); ++k) {
      // With smooth at 0.85 a sample keeps 85 percent of the last value and takes 15 percent of
      // new noise. More smoothing also means less level, so a dark layer needs more gain to be
      // heard beside a bright one.
      y = smooth * y + (1.0f - smooth) * Noise();
      out[first + k] += gain * env(T(k)) * y;
    }
  }

  std::vector<std::int16_t> Finish() {
    float peak = 0.0f;
    for (float s : out) peak = std::max(peak, std::abs(s));
    // Brings the loudest sample to 80 percent of full scale: a peak of 1.6 gives a scale of about
    // 16383 and comes out at 26213. A silent buffer gets 0 instead of a division by zero.
    const float scale = peak > 0.0f ? 0.8f * 32767.0f / peak : 0.0f;
    std::vector<std::int16_t> pcm(out.size());
    // A 5 ms fade at the end keeps the last sample from clicking.
    const std::size_t fade =
        std::min<std::size_t>(out.size(), static_cast<std::size_t>(rate / 200));
    for (std::size_t i = 0; i < out.size(); ++i) {
      float s = out[i] * scale;
      const std::size_t left = out.size() - i;
      // At 48000 Hz the fade covers 240 samples and the last keeps 1/240 of its level. Below 200
      // Hz fade is 0 and this test fails, so there is no division by zero.
      if (left < fade) s *= static_cast<float>(left) / static_cast<float>(fade);
      pcm[i] = static_cast<std::int16_t>(std::clamp(s, -32767.0f, 32767.0f));
    }
    return pcm;
  }
};

float Sine(float phase) {
  return std::sin(kTwoPi * phase);
}
// Climbs from -1 to 1 over the cycle and then drops at once; the jump gives the buzz.
float Saw(float phase) {
  return 2.0f * phase - 1.0f;
}
float Square(float phase) {
  return phase < 0.5f ? 1.0f : -1.0f;
}
// Starts at its lowest point: -1 at phase 0, 1 at 0.5.
float Triangle(float phase) {
  return 1.0f - 4.0f * std::abs(phase - 0.5f);
}

// A short linear rise times an exponential fall. With tau 0.05 the level is near 37 percent at
// 0.05 s and 5 percent at 0.15 s. The attack must be above 0 because it divides; both values are
// captured by copy, so the result can outlive this call.
auto Decay(float tau, float attack = 0.002f) {
  return [tau, attack](float t) { return std::min(1.0f, t / attack) * std::exp(-t / tau); };
}

// Twelve semitones double the frequency: 3 gives about 523 Hz and 15 about 1047 Hz.
float Note(int semitonesFromA4) {
  return 440.0f * std::exp2(static_cast<float>(semitonesFromA4) / 12.0f);
}

}  // namespace

const std::vector<std::string>& SynthSoundNames() {
  // Keep in step with the names SynthesizeSound tests; a name without a recipe there gives an
  // empty sound.
  static const std::vector<std::string> names{
      "shot",   "quack", "hit",   "splash", "pop", "win",     "lose", "hurt",  "throw", "arrive",
      "strike", "fall",  "carry", "spin",   "tap", "release", "land", "blink", "click"};
  return names;
}

std::vector<std::int16_t> SynthesizeSound(std::string_view name, int sampleRate) {
  // Must come first: the rate sizes the buffer and divides throughout.
  if (sampleRate <= 0) return {};
  if (name == "shot") {
    Synth s(sampleRate, 0.35f);
    s.Noise(0.0f, 0.35f, 0.35f, Decay(0.045f, 0.001f), 1.0f);
    // The thump slides from 95 to 50 Hz in 0.2 s, then min holds it there.
    s.Tone(
        0.0f, 0.3f, [](float t) { return 95.0f - 45.0f * std::min(1.0f, t / 0.2f); }, Sine,
        Decay(0.08f), 0.9f);
    return s.Finish();
  }
  if (name == "quack") {
    Synth s(sampleRate, 0.32f);
    // A buzzy, falling saw with a nasal flutter.
    s.Tone(
        0.0f, 0.3f, [](float t) { return 260.0f - 110.0f * t; },
        [](float p) { return Saw(p) * 0.7f + Square(p) * 0.3f; },
        [](float t) {
          const float shape = std::min(1.0f, t / 0.015f) * std::exp(-t / 0.12f);
          // The flutter swings the level between half and full 32 times a second.
          return shape * (0.75f + 0.25f * std::sin(kTwoPi * 32.0f * t));
        },
        1.0f);
    // A faint high sine falling from 1250 to 1160 Hz lies over the buzz.
    s.Tone(
        0.0f, 0.3f, [](float t) { return 1250.0f - 300.0f * t; }, Sine, Decay(0.08f, 0.01f), 0.25f);
    return s.Finish();
  }
  if (name == "hit") {
    Synth s(sampleRate, 0.2f);
    // Falls from 190 to 90 Hz across the layer; a much longer layer would take this formula below
    // zero.
    s.Tone(
        0.0f, 0.2f, [](float t) { return 190.0f - 500.0f * t; }, Square, Decay(0.05f), 0.7f);
    s.Noise(0.0f, 0.05f, 0.2f, Decay(0.01f, 0.0005f), 0.6f);
    return s.Finish();
  }
  if (name == "splash") {
    Synth s(sampleRate, 0.7f);
    s.Noise(0.0f, 0.7f, 0.85f, Decay(0.2f, 0.02f), 1.0f);
    s.Noise(0.0f, 0.3f, 0.3f, Decay(0.06f, 0.005f), 0.5f);
    for (int b = 0; b < 4; ++b) {  // a few bubbles
      // Bubbles start at 0.08, 0.19, 0.30 and 0.41 s from 500, 680, 860 and 500 Hz; each rises by
      // 240 Hz in its 0.06 s.
      const float at = 0.08f + 0.11f * static_cast<float>(b);
      const float f0 = 500.0f + 180.0f * static_cast<float>(b % 3);
      s.Tone(
          at, 0.06f, [f0](float t) { return f0 + 4000.0f * t; }, Sine, Decay(0.02f), 0.25f);
    }
    return s.Finish();
  }
  if (name == "pop") {
    Synth s(sampleRate, 0.12f);
    // The quick climb from 420 to 1500 Hz makes the pop.
    s.Tone(
        0.0f, 0.12f, [](float t) { return 420.0f + 9000.0f * t; }, Sine, Decay(0.03f, 0.001f),
        1.0f);
    return s.Finish();
  }
  if (name == "win") {
    Synth s(sampleRate, 0.95f);
    const int notes[] = {3, 7, 10, 15};  // C5 E5 G5 C6
    for (int i = 0; i < 4; ++i) {
      const float f = Note(notes[i]);
      // Notes start 0.14 s apart but last 0.16 s, so they overlap slightly. The last rings for 0.5
      // s and ends at 0.92 s, inside the 0.95 s buffer.
      const float length = i == 3 ? 0.5f : 0.16f;
      s.Tone(
          0.14f * static_cast<float>(i), length, [f](float) { return f; }, Triangle,
          Decay(i == 3 ? 0.25f : 0.09f, 0.005f), 1.0f);
    }
    return s.Finish();
  }
  if (name == "lose") {
    Synth s(sampleRate, 1.0f);
    const int notes[] = {-2, -4, -7, -11};  // G4 F4 D4 A#3, falling
    for (int i = 0; i < 4; ++i) {
      const float f = Note(notes[i]);
      const float at = 0.22f * static_cast<float>(i);
      s.Tone(
          at, i == 3 ? 0.34f : 0.22f,
          [f, i](float t) { return f * (i == 3 ? 1.0f - 0.1f * t : 1.0f); },
          [](float p) { return 0.6f * Triangle(p) + 0.4f * Saw(p); },
          Decay(i == 3 ? 0.2f : 0.12f, 0.01f), 1.0f);
    }
    return s.Finish();
  }
  if (name == "hurt") {
    // The egg cracks on the face, and a low "oof" falls under it.
    Synth s(sampleRate, 0.45f);
    s.Noise(0.0f, 0.08f, 0.1f, Decay(0.018f, 0.0005f), 0.9f);
    s.Noise(0.0f, 0.3f, 0.8f, Decay(0.08f, 0.004f), 0.6f);
    // Starts 0.02 s late so the crack is heard first, then falls from 320 to 152 Hz.
    s.Tone(
        0.02f, 0.4f, [](float t) { return 320.0f - 420.0f * std::min(t, 0.4f); },
        [](float p) { return 0.6f * Square(p) + 0.4f * Sine(p); }, Decay(0.12f, 0.01f), 0.7f);
    return s.Finish();
  }
  if (name == "throw") {
    // A soft pop as the egg leaves, then its whoosh coming closer.
    Synth s(sampleRate, 0.5f);
    s.Tone(
        0.0f, 0.06f, [](float t) { return 700.0f - 2000.0f * t; }, Sine, Decay(0.02f), 0.6f);
    s.Noise(
        0.0f, 0.5f, 0.9f,
        [](float t) {
          // Swells for 0.25 s, then falls to 37 percent in another 0.06 s. The max holds the
          // exponential at 1 during the swell.
          return std::min(1.0f, t / 0.25f) * std::exp(-std::max(0.0f, t - 0.25f) / 0.06f);
        },
        1.0f);
    return s.Finish();
  }
  if (name == "arrive") {
    // The boss's horn: a rising, wavering call on a fifth.
    Synth s(sampleRate, 1.1f);
    auto env = [](float t) {
      // Holds until 0.7 s, where the exponential starts at exactly 1, so there is no step. The
      // waver moves between 0.6 and 1, six times a second.
      return std::min(1.0f, t / 0.08f) * (t < 0.7f ? 1.0f : std::exp(-(t - 0.7f) / 0.12f)) *
             (0.8f + 0.2f * std::sin(kTwoPi * 6.0f * t));
    };
    for (float ratio : {1.0f, 1.5f}) {
      s.Tone(
          0.0f, 1.1f,
          [ratio](float t) { return ratio * (147.0f + 73.0f * std::min(1.0f, t / 0.5f)); },
          [](float p) { return 0.6f * Saw(p) + 0.4f * Triangle(p); }, env,
          ratio > 1.0f ? 0.6f : 1.0f);
    }
    return s.Finish();
  }
  if (name == "strike") {
    // A hit on the boss: a heavy thump and an angry squawk.
    Synth s(sampleRate, 0.4f);
    s.Tone(
        0.0f, 0.3f, [](float t) { return 95.0f - 150.0f * std::min(t, 0.3f); }, Sine, Decay(0.1f),
        1.0f);
    s.Noise(0.0f, 0.06f, 0.2f, Decay(0.012f, 0.0005f), 0.7f);
    // Comes 0.03 s after the thump, so the blow lands before the cry.
    s.Tone(
        0.03f, 0.3f, [](float t) { return 520.0f - 500.0f * t; },
        [](float p) { return Saw(p) * 0.7f + Square(p) * 0.3f; },
        [](float t) {
          return std::min(1.0f, t / 0.01f) * std::exp(-t / 0.1f) *
                 (0.7f + 0.3f * std::sin(kTwoPi * 40.0f * t));
        },
        0.6f);
    return s.Finish();
  }
  if (name == "fall") {
    // The boss's last cry: a long squawk falling away.
    Synth s(sampleRate, 1.4f);
    s.Tone(
        0.0f, 1.4f, [](float t) { return 620.0f * std::exp(-1.4f * t); },
        [](float p) { return Saw(p) * 0.6f + Square(p) * 0.4f; },
        [](float t) {
          return std::min(1.0f, t / 0.02f) * std::exp(-t / 0.55f) *
                 (0.75f + 0.25f * std::sin(kTwoPi * 11.0f * t));
        },
        1.0f);
    s.Tone(
        0.0f, 0.5f, [](float t) { return 80.0f - 40.0f * t; }, Sine, Decay(0.15f), 0.8f);
    return s.Finish();
  }
  if (name == "carry") {
    // The hunter heaves the boss up: a short rising grunt and a rustle.
    Synth s(sampleRate, 0.4f);
    // Rises from 170 to 210 Hz.
    s.Tone(
        0.0f, 0.25f, [](float t) { return 170.0f + 160.0f * t; },
        [](float p) { return 0.5f * Square(p) + 0.5f * Triangle(p); }, Decay(0.09f, 0.015f), 0.8f);
    s.Noise(0.0f, 0.4f, 0.85f, Decay(0.12f, 0.03f), 0.6f);
    return s.Finish();
  }
  if (name == "spin") {
    // One turn of the spin: a whoosh that swells and falls.
    Synth s(sampleRate, 0.3f);
    s.Noise(
        0.0f, 0.3f, 0.75f,
        [](float t) {
          // Maps the layer's length to 0..1, so 0.3 must match the length above. The squared sine
          // starts and ends at zero and peaks at 0.15 s.
          const float x = t / 0.3f;
          return std::sin(3.14159265f * x) * std::sin(3.14159265f * x);
        },
        1.0f);
    return s.Finish();
  }
  if (name == "tap") {
    // One tap of the power bar: a bright tick (its pitch rises with the bar, at the caller).
    Synth s(sampleRate, 0.09f);
    s.Tone(
        0.0f, 0.09f, [](float) { return 1100.0f; }, Sine, Decay(0.025f, 0.001f), 1.0f);
    // One octave up and dying about twice as fast, so it brightens the start of the tick and
    // leaves a plain tone.
    s.Tone(
        0.0f, 0.09f, [](float) { return 2200.0f; }, Triangle, Decay(0.012f, 0.001f), 0.4f);
    return s.Finish();
  }
  if (name == "release") {
    // The throw: a great whoosh and a rising "whee".
    Synth s(sampleRate, 0.8f);
    s.Noise(0.0f, 0.8f, 0.7f, Decay(0.22f, 0.03f), 1.0f);
    // Climbs from 300 to 930 Hz over its 0.7 s.
    s.Tone(
        0.0f, 0.7f, [](float t) { return 300.0f + 900.0f * t; },
        [](float p) { return 0.7f * Triangle(p) + 0.3f * Sine(p); }, Decay(0.25f, 0.02f), 0.7f);
    return s.Finish();
  }
  if (name == "land") {
    // The body hits the posts: a deep thud.
    Synth s(sampleRate, 0.5f);
    // Sinks from 75 to about 43 Hz.
    s.Tone(
        0.0f, 0.45f, [](float t) { return 75.0f - 70.0f * std::min(t, 0.45f); }, Sine,
        Decay(0.16f, 0.002f), 1.0f);
    s.Noise(0.0f, 0.2f, 0.92f, Decay(0.05f, 0.001f), 0.8f);
    return s.Finish();
  }
  if (name == "blink") {
    // The winning post flashes: a clear ding.
    Synth s(sampleRate, 0.35f);
    s.Tone(
        0.0f, 0.35f, [](float) { return Note(15); }, Sine, Decay(0.1f, 0.002f), 1.0f);
    // Twelve semitones above the first tone, quieter and shorter, for the ring at the start.
    s.Tone(
        0.0f, 0.35f, [](float) { return Note(27); }, Sine, Decay(0.05f, 0.002f), 0.3f);
    return s.Finish();
  }
  if (name == "click") {
    // A button: a short, soft click.
    Synth s(sampleRate, 0.06f);
    // Falls from 900 to 720 Hz, though the short decay lets little beyond the first hundredths of
    // a second be heard.
    s.Tone(
        0.0f, 0.06f, [](float t) { return 900.0f - 3000.0f * t; }, Triangle, Decay(0.012f, 0.0005f),
        1.0f);
    s.Noise(0.0f, 0.01f, 0.3f, Decay(0.003f, 0.0002f), 0.4f);
    return s.Finish();
  }
  return {};
}

// Writes a canonical PCM header and the samples byte by byte, lowest byte first as WAV needs, so
// the host's byte order does not matter.
std::vector<std::uint8_t> WavFile(const std::vector<std::int16_t>& samples, int sampleRate) {
  std::vector<std::uint8_t> out;
  out.reserve(44 + samples.size() * 2);  // the 44-byte header, then the samples
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(t[i]));
  };
  // The sizes in the header are 32 bits wide, so the samples and the 36 bytes counted with them
  // must fit.
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  tag("RIFF");
  // Counts what follows this field: the 44-byte header less its first 8 bytes, plus the data. 100
  // samples give 236 in a file of 244 bytes.
  u32(36 + dataBytes);
  tag("WAVE");
  tag("fmt ");
  // The length of the format fields that follow, up to the data tag.
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(static_cast<std::uint32_t>(sampleRate));
  // Bytes per second, then bytes per frame, then bits per sample: one channel of two bytes.
  u32(static_cast<std::uint32_t>(sampleRate) * 2);
  u16(2);
  u16(16);
  tag("data");
  u32(dataBytes);
  // The cast keeps the two's-complement bits, so -2 becomes FE FF in the file.
  for (std::int16_t s : samples) u16(static_cast<std::uint16_t>(s));
  return out;
}

}  // namespace duckrail
