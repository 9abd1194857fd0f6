/*
 * Writes three loops as sorted note lists and turns them into sound as it is asked for.
 * ComposeMusic picks a builder, which fills a Writer and gets back an immutable piece. MusicPlayer
 * walks that piece by sample position: Render first starts a voice for the notes that fall inside
 * the block, then runs the voices and adds them to the caller's buffer. Position, next note,
 * sounding voices and noise state carry over between calls, so blocks of different sizes join up
 * and a tail rings on past the loop's end. Nothing here locks, so calls on one player must not
 * overlap.
 */
#include "engine/audio/music.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace duckrail {
namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr int kTableBits = 12;
constexpr int kTableSize = 1 << kTableBits;

// One sine period, looked up by a phase in [0, 1).
const std::array<float, kTableSize + 1>& SineTable() {
  // Built on first use; the language runs this initialisation once even when several threads
  // arrive together.
  static const std::array<float, kTableSize + 1> table = [] {
    std::array<float, kTableSize + 1> t{};
    for (int i = 0; i <= kTableSize; ++i)
      t[i] = std::sin(kTwoPi * static_cast<float>(i) / kTableSize);
    return t;
  }();
  return table;
}

// Takes the entry at or below the phase, without interpolation: 0.25 reads entry 1024, which holds
// 1. The mask relies on the table size being a power of two and sends a phase of 1.0 back to entry
// 0. The phase must not be negative.
float Sin(float phase) {
  return SineTable()[static_cast<std::size_t>(phase * kTableSize) & (kTableSize - 1)];
}

// Rises from -1 at phase 0 to 1 at 0.5 and falls back, crossing zero at 0.25 and 0.75. It needs a
// wrapped phase: at 1.5 it would give -3.
float Tri(float phase) {
  return 1.0f - 4.0f * std::abs(phase - 0.5f);
}

// Drops the whole cycles (1.25 becomes 0.25), which also keeps the phase small enough for a float
// to stay precise through a long note.
float Wrap(float phase) {
  return phase - std::floor(phase);
}

// --- writing the loops ---

// Semitones from A4 of a few notes the loops use.
enum Key : int {
  kF2 = -28,
  kG2 = -26,
  kA2 = -24,
  kBb2 = -23,
  kC3 = -21,
  kD3 = -19,
  kE3 = -17,
  kF3 = -16,
  kC5 = 3,
  kD5 = 5,
  kE5 = 7,
  kF5 = 8,
  kG5 = 10,
  kA5 = 12,
  kBb5 = 13,
  kC6 = 15,
  kD6 = 17,
};

// Root plus tone is a key: kC3 (-21) with tone 4 is -17, which is kE3. The builders add 12 or 24
// to lift a part by one or two octaves.
struct Chord {
  int root;                  // the bass note
  std::array<int, 4> tones;  // from the root, in semitones; the fourth may repeat the octave
};

constexpr std::array<int, 4> kMajor{0, 4, 7, 12};
constexpr std::array<int, 4> kMinor{0, 3, 7, 12};
constexpr std::array<int, 4> kMajor7{0, 4, 7, 11};
constexpr std::array<int, 4> kMinor7{0, 3, 7, 10};
constexpr std::array<int, 4> kSixth{0, 4, 7, 9};

// Collects notes in any order; Done puts them in the order the player needs.
struct Writer {
  MusicPiece piece;
  void Note(float beat, float beats, int key, float velocity, Instrument instrument) {
    piece.notes.push_back({beat, beats, key, velocity, instrument});
  }
  // A melody line: (beat in the bar, length, key) from bar `bar` on, four beats a bar.
  void Line(Instrument instrument, float velocity,
            std::initializer_list<std::tuple<int, float, float, int>> notes) {
    // Bars count from 0, so {9, 1.5f, 0.5f, kF5} starts at beat 9 * 4 + 1.5 = 37.5.
    for (const auto& [bar, beat, beats, key] : notes) {
      Note(static_cast<float>(bar) * 4.0f + beat, beats, key, velocity, instrument);
    }
  }
  std::shared_ptr<const MusicPiece> Done() {
    // Render stops looking at the first note beyond its block, so a note out of order would start
    // late. Being stable, the sort keeps notes with the same start in the order they were written.
    std::stable_sort(piece.notes.begin(), piece.notes.end(),
                     [](const MusicNote& a, const MusicNote& b) { return a.beat < b.beat; });
    // The notes move out here, so a Writer is spent after this call.
    return std::make_shared<const MusicPiece>(std::move(piece));
  }
};

// Calm and open, for the menus and the panels: slow chords, a rising arpeggio, a few bell notes
// the second time round.
std::shared_ptr<const MusicPiece> Menu() {
  Writer w;
  w.piece.bpm = 76.0f;
  // Eight bars of four beats. The player wraps at this length, so a note starting at or after it
  // would not sound.
  w.piece.beats = 32.0f;
  w.piece.gain = 1.0f;
  const Chord chords[] = {{kC3, kMajor7}, {kA2, kMinor7}, {kF2 + 12, kMajor7}, {kG2, kSixth}};
  for (int bar = 0; bar < 8; ++bar) {
    const Chord& c = chords[bar % 4];
    const float at = static_cast<float>(bar) * 4.0f;
    w.Note(at, 4.0f, c.root, 0.5f, Instrument::Bass);
    // Takes tones 1 to 3 and leaves the root to the bass an octave below: over kC3 with kMajor7
    // the keys are -5, -2 and 2.
    for (int k = 0; k < 3; ++k)
      w.Note(at, 4.0f, c.root + 12 + c.tones[k + 1], 0.35f, Instrument::Pad);
    for (int beat = 0; beat < 4; ++beat) {
      w.Note(at + static_cast<float>(beat), 1.0f, c.root + 24 + c.tones[beat], 0.32f,
             Instrument::Pluck);
    }
  }
  w.Line(Instrument::Bell, 0.3f,
         {{4, 0, 2, kE5},
          {4, 2, 2, kG5},
          {5, 0, 3, kA5},
          {5, 3, 1, kG5},
          {6, 0, 2, kA5},
          {6, 2, 2, kF5},
          {7, 0, 4, kD5}});
  return w.Done();
}

// Light and bouncy, for the shooting: bass and a soft beat under a plucked arpeggio; the bell
// sings a tune over the second half.
std::shared_ptr<const MusicPiece> Play() {
  Writer w;
  w.piece.bpm = 104.0f;
  w.piece.beats = 64.0f;
  w.piece.gain = 1.0f;
  const Chord bars[] = {{kF2, kMajor}, {kC3, kMajor},  {kD3, kMinor},  {kBb2, kMajor},
                        {kF2, kMajor}, {kC3, kMajor},  {kBb2, kMajor}, {kC3, kMajor},
                        {kD3, kMinor}, {kBb2, kMajor}, {kF2, kMajor},  {kC3, kMajor},
                        {kD3, kMinor}, {kBb2, kMajor}, {kC3, kMajor},  {kC3, kMajor}};
  // Indexes into the chord's tones, one for each half beat; 3 reaches the octave.
  const int arpeggio[] = {0, 1, 2, 1, 3, 2, 1, 2};
  for (int bar = 0; bar < 16; ++bar) {
    const Chord& c = bars[bar];
    const float at = static_cast<float>(bar) * 4.0f;
    w.Note(at, 1.0f, c.root, 0.8f, Instrument::Bass);
    w.Note(at + 1.5f, 0.5f, c.root, 0.6f, Instrument::Bass);
    // The major and the minor chord both have their fifth 7 semitones up, so one fixed step fits
    // every bar here.
    w.Note(at + 2.0f, 1.0f, c.root + 7, 0.7f, Instrument::Bass);
    w.Note(at + 3.5f, 0.5f, c.root + 12, 0.55f, Instrument::Bass);
    for (int k = 0; k < 3; ++k) w.Note(at, 4.0f, c.root + 24 + c.tones[k], 0.22f, Instrument::Pad);
    for (int e = 0; e < 8; ++e) {
      const float velocity = e % 2 == 0 ? 0.34f : 0.24f;
      w.Note(at + 0.5f * static_cast<float>(e), 0.5f, c.root + 24 + c.tones[arpeggio[e]], velocity,
             Instrument::Pluck);
    }
    // The key does not matter for drums: Render sets the kick's pitch itself and makes the hat
    // from noise.
    w.Note(at, 0.5f, 0, 0.55f, Instrument::Kick);
    w.Note(at + 2.0f, 0.5f, 0, 0.45f, Instrument::Kick);
    // The first bar goes without hats, on later rounds of the loop too.
    if (bar > 0) {
      for (int e = 0; e < 4; ++e) {
        w.Note(at + static_cast<float>(e) + 0.5f, 0.25f, 0, 0.22f, Instrument::Hat);
      }
    }
  }
  w.Line(
      Instrument::Bell, 0.32f,
      {{8, 0, 1, kA5},  {8, 1, 1, kG5},  {8, 2, 2, kF5},  {9, 0, 1.5f, kD5}, {9, 1.5f, 0.5f, kF5},
       {9, 2, 2, kG5},  {10, 0, 1, kA5}, {10, 1, 1, kC6}, {10, 2, 1, kA5},   {10, 3, 1, kG5},
       {11, 0, 3, kG5}, {12, 0, 1, kD6}, {12, 1, 1, kC6}, {12, 2, 2, kA5},   {13, 0, 1, kG5},
       {13, 1, 1, kA5}, {13, 2, 2, kF5}, {14, 0, 1, kG5}, {14, 1, 1, kE5},   {14, 2, 2, kG5},
       {15, 0, 3, kF5}});
  return w.Done();
}

// Driving and darker, for the boss: a running bass on a beat on every count, a clipped
// arpeggio, and a minor tune the second time round.
std::shared_ptr<const MusicPiece> Boss() {
  Writer w;
  w.piece.bpm = 132.0f;
  w.piece.beats = 64.0f;
  // Render does not read this level; a caller finds it through Piece() and can work it into the
  // gain it passes.
  w.piece.gain = 0.9f;
  const Chord phrase[] = {{kD3, kMinor}, {kD3, kMinor}, {kBb2, kMajor}, {kC3, kMajor},
                          {kD3, kMinor}, {kD3, kMinor}, {kBb2, kMajor}, {kA2, kMajor}};
  const int arpeggio[] = {0, 2, 1, 2, 0, 2, 3, 2};
  for (int bar = 0; bar < 16; ++bar) {
    const Chord& c = phrase[bar % 8];
    const float at = static_cast<float>(bar) * 4.0f;
    for (int e = 0; e < 8; ++e) {
      // The last half beat of a bar jumps up an octave to lead into the next.
      const int key = e == 7 ? c.root + 12 : c.root;
      w.Note(at + 0.5f * static_cast<float>(e), 0.45f, key, e % 2 == 0 ? 0.75f : 0.55f,
             Instrument::Bass);
      w.Note(at + 0.5f * static_cast<float>(e), 0.35f, c.root + 24 + c.tones[arpeggio[e]],
             e % 2 == 0 ? 0.32f : 0.22f, Instrument::Pluck);
      // The hat leans the other way from the bass: louder between the beats (0.24) than on them
      // (0.14).
      w.Note(at + 0.5f * static_cast<float>(e), 0.25f, 0, e % 2 == 0 ? 0.14f : 0.24f,
             Instrument::Hat);
    }
    for (int beat = 0; beat < 4; ++beat) {
      w.Note(at + static_cast<float>(beat), 0.5f, 0, beat % 2 == 0 ? 0.6f : 0.45f,
             Instrument::Kick);
    }
    for (int k = 0; k < 3; ++k) w.Note(at, 4.0f, c.root + 24 + c.tones[k], 0.18f, Instrument::Pad);
  }
  // kE5 - 3 is key 4, a C sharp: the major third of the A chord under the last bar (root -24, plus
  // 4, plus two octaves).
  w.Line(Instrument::Bell, 0.3f,
         {{8, 0, 1, kA5},      {8, 1, 0.5f, kG5},     {8, 1.5f, 0.5f, kF5}, {8, 2, 2, kD5},
          {9, 0, 1, kF5},      {9, 1, 1, kG5},        {9, 2, 2, kA5},       {10, 0, 2, kBb5},
          {10, 2, 2, kA5},     {11, 0, 2, kG5},       {11, 2, 2, kE5},      {12, 0, 1, kA5},
          {12, 1, 0.5f, kG5},  {12, 1.5f, 0.5f, kF5}, {12, 2, 2, kD5},      {13, 0, 1, kF5},
          {13, 1, 1, kG5},     {13, 2, 2, kA5},       {14, 0, 2, kBb5},     {14, 2, 2, kG5},
          {15, 0, 2, kE5 - 3}, {15, 2, 2, kE5}});
  return w.Done();
}

// --- the instruments ---

struct Shape {
  float attack;   // seconds to full level
  float decay;    // seconds for the level to fall to 1/e (0 = no fall)
  float release;  // seconds of fade after the note's length
  float level;    // the instrument's loudness at velocity 1
};

// These times are in seconds, so an instrument's attack and fade stay the same at any tempo; a
// note's length is what follows the bpm.
Shape ShapeOf(Instrument instrument) {
  switch (instrument) {
    case Instrument::Pluck:
      return {0.004f, 0.3f, 0.2f, 0.55f};
    case Instrument::Bass:
      return {0.008f, 0.9f, 0.06f, 0.7f};
    case Instrument::Pad:
      return {0.35f, 0.0f, 0.6f, 0.28f};
    case Instrument::Bell:
      return {0.002f, 0.7f, 0.6f, 0.5f};
    case Instrument::Kick:
      return {0.001f, 0.12f, 0.05f, 0.9f};
    case Instrument::Hat:
      return {0.0005f, 0.022f, 0.02f, 0.3f};
  }
  return {0.01f, 0.3f, 0.1f, 0.5f};
}

}  // namespace

const std::vector<std::string>& MusicNames() {
  // Must agree with the names ComposeMusic tests; a new loop needs an entry in both.
  static const std::vector<std::string> names{"menu", "play", "boss"};
  return names;
}

// Writes the notes afresh into a new piece on each call, so keep the pointer rather than asking
// again for every use.
std::shared_ptr<const MusicPiece> ComposeMusic(std::string_view name) {
  if (name == "menu") return Menu();
  if (name == "play") return Play();
  if (name == "boss") return Boss();
  return nullptr;
}

// One sounding note. Start turns seconds and beats into samples once, so Render has just counters
// to compare and factors to multiply.
struct MusicPlayer::Voice {
  Instrument instrument = Instrument::Pluck;
  float step = 0.0f;  // cycles per sample
  float phase = 0.0f;
  // A second oscillator for the overtone of Pluck and Bell and the detuned twin of Pad.
  float phase2 = 0.0f;
  float level = 1.0f;  // the falling part of the envelope
  float fall = 1.0f;   // its factor per sample
  float gain = 0.0f;
  int delay = 0;    // samples before it sounds, within this render
  int age = 0;      // samples sounded
  int attack = 1;   // samples
  int hold = 0;     // samples of the note's length
  int release = 1;  // samples
  float prevNoise = 0.0f;

  // Ends at the close of the release or once the level has fallen below 1/10000, about 9.2 decay
  // times, whichever comes first.
  bool Done() const { return age >= hold + release || level < 1e-4f; }
};

// The piece must not be null, so check what ComposeMusic returned for an unknown name first. The
// body reads piece_ because the parameter has been moved from.
MusicPlayer::MusicPlayer(std::shared_ptr<const MusicPiece> piece, int sampleRate)
    : piece_(std::move(piece)), rate_(std::max(sampleRate, 1000)) {
  const double seconds = static_cast<double>(piece_->beats) * 60.0 / std::max(piece_->bpm, 1.0f);
  // 32 beats at 76 bpm and 48000 Hz make 1212632 samples. At least 1 is needed: with a length of 0
  // the scheduling loop in Render would not advance and would not end.
  loopLength_ = std::max<std::int64_t>(1, std::llround(seconds * rate_));
  voices_.reserve(32);
}

// Defaulted here, where Voice is complete; the header merely declares it, and destroying or moving
// the vector needs the full type.
MusicPlayer::~MusicPlayer() = default;
MusicPlayer::MusicPlayer(MusicPlayer&&) noexcept = default;
MusicPlayer& MusicPlayer::operator=(MusicPlayer&&) noexcept = default;

// Adds a voice that begins `delay` samples into the current render. It may reallocate voices_, so
// it must not run while Render is looping over them.
void MusicPlayer::Start(const MusicNote& note, int delay) {
  const Shape shape = ShapeOf(note.instrument);
  const auto rate = static_cast<float>(rate_);
  const float secondsPerBeat = 60.0f / std::max(piece_->bpm, 1.0f);
  Voice v;
  v.instrument = note.instrument;
  v.step = 440.0f * std::exp2(static_cast<float>(note.key) / 12.0f) / rate;
  // Multiplying by this once per sample gives an exponential fall: with a decay of 0.3 s at 48000
  // Hz the level reaches 1/e after 14400 samples.
  v.fall = shape.decay > 0.0f ? std::exp(-1.0f / (shape.decay * rate)) : 1.0f;
  v.gain = shape.level * std::clamp(note.velocity, 0.0f, 1.0f);
  v.delay = delay;
  // Attack and release are divisors in Render, so they are kept at 1 or more.
  v.attack = std::max(1, static_cast<int>(shape.attack * rate));
  v.hold = std::max(1, static_cast<int>(note.beats * secondsPerBeat * rate));
  v.release = std::max(1, static_cast<int>(shape.release * rate));
  voices_.push_back(v);
}

void MusicPlayer::Render(float* mono, int frames, float gain) {
  const std::vector<MusicNote>& notes = piece_->notes;
  const double samplesPerBeat = 60.0 / std::max(piece_->bpm, 1.0f) * rate_;
  // Cuts the block at the loop's end. With a loop of 1000 samples, position 900 and 256 frames,
  // the first slice covers 100 samples and the second runs from 0 to 156, so a note at beat 0 gets
  // a delay of 100.
  for (int done = 0; done < frames;) {
    const std::int64_t end = std::min<std::int64_t>(position_ + (frames - done), loopLength_);
    while (next_ < notes.size()) {
      // Worked out from the loop's start rather than added up note by note, so rounding does not
      // build into drift.
      const auto at = static_cast<std::int64_t>(notes[next_].beat * samplesPerBeat);
      if (at >= end) break;
      // A start already behind the position becomes "now"; a negative delay would write before the
      // buffer.
      Start(notes[next_], done + static_cast<int>(std::max<std::int64_t>(0, at - position_)));
      ++next_;
    }
    done += static_cast<int>(end - position_);
    position_ = end;
    // Voices are left alone here, so notes from the end of the loop fade out over its new start.
    if (position_ >= loopLength_) {
      position_ = 0;
      next_ = 0;
    }
  }

  const float sampleRate = static_cast<float>(rate_);
  for (Voice& v : voices_) {
    const float g = v.gain * gain;
    // Done is tested for each sample, so a voice that ends inside the block stops there.
    for (int i = v.delay; i < frames && !v.Done(); ++i) {
      float env =
          v.age < v.attack ? static_cast<float>(v.age) / static_cast<float>(v.attack) : 1.0f;
      // A straight fade that multiplies with the attack, so a note shorter than its attack still
      // ends smoothly. With a release of 9600 samples, 4800 past the hold gives half.
      if (v.age > v.hold) {
        env *= 1.0f - static_cast<float>(v.age - v.hold) / static_cast<float>(v.release);
      }
      env *= v.level;
      float s = 0.0f;
      switch (v.instrument) {
        case Instrument::Pluck:
          // The octave overtone is scaled by the level here and again through env, so it dies
          // faster than the fundamental and the tone mellows.
          s = Sin(v.phase) + 0.3f * Sin(v.phase2) * v.level;
          v.phase2 = Wrap(v.phase2 + 2.0f * v.step);
          break;
        case Instrument::Bass:
          s = 0.8f * Sin(v.phase) + 0.2f * Tri(v.phase);
          break;
        case Instrument::Pad:
          s = 0.5f * (Tri(v.phase) + Tri(v.phase2));
          // The twin runs 0.6 percent sharp, so the two drift in and out of step: about 2.6 times
          // a second at 440 Hz.
          v.phase2 = Wrap(v.phase2 + v.step * 1.006f);
          break;
        case Instrument::Bell:
          s = Sin(v.phase) + 0.35f * Sin(v.phase2) * v.level * v.level;
          v.phase2 = Wrap(v.phase2 + 3.0f * v.step);
          break;
        case Instrument::Kick: {
          const float t = static_cast<float>(v.age) / sampleRate;
          // The pitch drops from 125 Hz towards 45 Hz, passing about 74 Hz after 0.03 s; this
          // replaces the step Start took from the key.
          const float hz = 45.0f + 80.0f * std::exp(-t / 0.03f);
          v.step = hz / sampleRate;
          s = Sin(v.phase);
          break;
        }
        case Instrument::Hat: {
          // Unsigned overflow wraps by definition, which this generator relies on. The top 24 bits
          // fit a float exactly and are scaled to [-1, 1); the low bits of such a generator repeat
          // too soon to use.
          noise_ = noise_ * 1664525u + 1013904223u;
          const float n = static_cast<float>(noise_ >> 8) / 8388608.0f - 1.0f;
          s = n - v.prevNoise;  // the difference keeps only the hiss
          v.prevNoise = n;
          break;
        }
      }
      v.phase = Wrap(v.phase + v.step);
      mono[i] += g * env * s;
      v.level *= v.fall;
      ++v.age;
    }
    // The delay counts within one render; from the next block on the voice sounds from the first
    // sample.
    v.delay = 0;
  }
  std::erase_if(voices_, [](const Voice& v) { return v.Done(); });
}

}  // namespace duckrail
