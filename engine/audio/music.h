// Music: short loops written as notes and played by a few simple instruments as they are
// heard (nothing is rendered ahead, so a loop costs no memory and no start-up time).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace duckrail {

/// The instruments of the music, each a waveform with its own envelope.
enum class Instrument : std::uint8_t { Pluck, Bass, Pad, Bell, Kick, Hat };

/// One note: when (in beats from the loop's start), how long (beats), which (semitones from
/// A4), how loud (0 to 1) and on what.
struct MusicNote {
  float beat = 0.0f;
  float beats = 1.0f;
  int key = 0;
  float velocity = 1.0f;
  Instrument instrument = Instrument::Pluck;
};

/// A loop: its tempo, its length in beats, its overall level and its notes by start.
struct MusicPiece {
  float bpm = 100.0f;
  float beats = 16.0f;
  float gain = 1.0f;
  std::vector<MusicNote> notes;
};

/// The loops the game has, by the mood they set: "menu", "play", "boss".
const std::vector<std::string>& MusicNames();
/// The loop of that name (null for an unknown name). The same name gives the same notes.
std::shared_ptr<const MusicPiece> ComposeMusic(std::string_view name);

/// Plays one loop, sample by sample, from its start, round and round.
class MusicPlayer {
 public:
  MusicPlayer(std::shared_ptr<const MusicPiece> piece, int sampleRate);
  ~MusicPlayer();
  MusicPlayer(MusicPlayer&&) noexcept;
  MusicPlayer& operator=(MusicPlayer&&) noexcept;

  const MusicPiece& Piece() const { return *piece_; }
  /// Adds the next `frames` samples, times `gain`, into `mono`.
  void Render(float* mono, int frames, float gain);

 private:
  struct Voice;
  void Start(const MusicNote& note, int delay);
  std::shared_ptr<const MusicPiece> piece_;
  int rate_;
  std::int64_t position_ = 0;  // samples from the loop's start
  std::int64_t loopLength_ = 1;
  std::size_t next_ = 0;  // the next note to start
  std::vector<Voice> voices_;
  std::uint32_t noise_ = 0x9E3779B9u;
};

}  // namespace duckrail
