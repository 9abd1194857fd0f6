// Replays: the seed, the starting save and the input events of an autoplay session, frame by
// frame, so that playing them back through the same input path reproduces the session exactly
// (the same summary lines, the same state hashes).
//
// The file is text, one record per line, fields separated by single spaces:
//
//   duckrail-replay 1                 the format and its version (always the first line)
//   game 0.1.0                        the version of the game that recorded it
//   content 0123456789abcdef          a fingerprint of the content tree (scenes, templates)
//   seed 7                            the shared generator's seed
//   frame-time 0.0166666675           the fixed frame time of every frame, seconds
//   start 0                           the scene loaded first (0 = the start-up scene)
//   save LEVEL 1                      the saved values at the start (zero or more lines)
//   runs 2                            level runs the session played
//   frames 1834                       frames the session ran
//   events 240                        how many event lines follow
//   12 mouse-down 0 150 520           frame, kind, id (finger or key), x, y (pixels, y up)
//   ...
//   end                               the last line; a file without it is incomplete
//
// Kinds: mouse-down, mouse-up, mouse-move, touch-down, touch-move, touch-up, touch-cancel,
// key-down, key-up. Frames count from 0, the first frame the session ran; events of a frame
// keep their order. Floats are written with enough digits to read back bit for bit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input.h"

namespace duckrail {

/// One recorded input event.
struct ReplayEvent {
  std::int64_t frame = 0;
  InputEvent event;
};

/// A recorded session.
struct Replay {
  /// The format version this build writes and reads.
  static constexpr int kFormatVersion = 1;

  std::string gameVersion;
  std::string content;
  std::uint32_t seed = 0;
  float frameTime = 1.0f / 60.0f;
  int startScene = 0;
  /// Saved integers at the start, by key.
  std::map<std::string, int> save;
  int runs = 0;
  std::int64_t frames = 0;
  std::vector<ReplayEvent> events;
};

/// The file's text.
std::string FormatReplay(const Replay& replay);
/// Reads a replay from its text; false with a one-line reason in `error` when the text is not
/// a complete replay of this format version. The game and content versions are not compared
/// here (see CheckReplayMatches).
bool ParseReplay(std::string_view text, Replay& replay, std::string& error);
/// The same, reading the text a line at a time from `in` (memory grows with the events only).
bool ParseReplay(std::istream& in, Replay& replay, std::string& error);
/// False with a one-line reason when the replay was recorded by another game version or with
/// other content.
bool CheckReplayMatches(const Replay& replay, std::string_view gameVersion,
                        std::string_view content, std::string& error);

/// This build's version ("0.1.0").
const char* GameVersion();
/// A fingerprint of a content tree: every file's path and bytes (16 hex digits).
std::string ContentFingerprint(const std::filesystem::path& dir);

}  // namespace duckrail
