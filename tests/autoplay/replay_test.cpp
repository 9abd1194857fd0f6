// The replay format: what the recorder writes reads back the same, and anything damaged or of
// another version is refused with one line.
#include <gtest/gtest.h>

#include "autoplay/replay.h"

namespace duckrail {
namespace {

// The tests below share this replay, and the damage cases search its written text for these very
// values. Changing one here means changing the matching search string too, or Damaged reports that
// it found nothing to replace.
Replay Sample() {
  Replay r;
  r.gameVersion = "0.1.0";
  r.content = "0123456789abcdef";
  // The largest 32-bit unsigned value, so the damage case that writes 4294967296 is exactly one
  // past the range.
  r.seed = 4294967295u;
  // 1/60 has no exact float form. It is written as 0.0166666675, whose nine significant digits are
  // enough to restore the same float.
  r.frameTime = 1.0f / 60.0f;
  r.startScene = 0;
  r.save = {{"GEM", 1300}, {"LEVEL", 2}};
  r.runs = 2;
  // Frames count from 0, so 499 is the last one an event may carry. The key-down below sits on it,
  // and a damage case moves it to 500.
  r.frames = 500;
  // Events stand in frame order, and two may share a frame, as both in frame 2 do. The touch at
  // 1/3 and -0.1 covers a negative coordinate and fractions that a shortened decimal would not
  // bring back exactly.
  r.events = {{2, {InputEvent::Kind::MouseMove, 0, {415.0f, 180.0f}}},
              {2, {InputEvent::Kind::MouseDown, 0, {415.0f, 180.0f}}},
              {3, {InputEvent::Kind::MouseUp, 0, {415.0f, 180.0f}}},
              {40, {InputEvent::Kind::TouchDown, 3, {1.0f / 3.0f, -0.1f}}},
              {41, {InputEvent::Kind::TouchCancel, 3, {0.0f, 0.0f}}},
              {499, {InputEvent::Kind::KeyDown, 27, {0.0f, 0.0f}}}};
  return r;
}

TEST(Replay, WhatIsWrittenReadsBackBitForBit) {
  const Replay written = Sample();
  Replay read;
  std::string error;
  ASSERT_TRUE(ParseReplay(FormatReplay(written), read, error)) << error;
  EXPECT_EQ(read.gameVersion, written.gameVersion);
  EXPECT_EQ(read.content, written.content);
  EXPECT_EQ(read.seed, written.seed);
  EXPECT_EQ(read.frameTime, written.frameTime);  // exactly: the frame time decides the run
  EXPECT_EQ(read.save, written.save);
  EXPECT_EQ(read.runs, written.runs);
  EXPECT_EQ(read.frames, written.frames);
  // The loop indexes both lists by the length of the one read back, so a difference in length has
  // to stop the test here.
  ASSERT_EQ(read.events.size(), written.events.size());
  for (std::size_t i = 0; i < read.events.size(); ++i) {
    EXPECT_EQ(read.events[i].frame, written.events[i].frame) << i;
    EXPECT_EQ(read.events[i].event.kind, written.events[i].event.kind) << i;
    EXPECT_EQ(read.events[i].event.id, written.events[i].event.id) << i;
    EXPECT_EQ(read.events[i].event.position, written.events[i].event.position) << i;
  }
  // Windows line ends and a missing final line break are fine.
  std::string crlf;
  // Each line feed becomes a carriage return and line feed. Dropping the last two characters then
  // leaves the text ending in a bare "end".
  for (char c : FormatReplay(written)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  crlf.resize(crlf.size() - 2);
  EXPECT_TRUE(ParseReplay(crlf, read, error)) << error;
}

/// Replaces the first occurrence of `from` in the sample's text.
std::string Damaged(const std::string& from, const std::string& to) {
  std::string text = FormatReplay(Sample());
  // Only the first match changes: "415 180" stands in three events, and the mouse-move in frame 2
  // is the one damaged.
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // Calling replace at npos would throw, so a search string that is not found returns the text
  // unchanged, after the failure recorded above.
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(Replay, DamagedTextIsRefusedWithOneLine) {
  const std::string good = FormatReplay(Sample());
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"not a replay", "hello\n"},
      {"another format version", Damaged("duckrail-replay 1", "duckrail-replay 2")},
      {"cut short", good.substr(0, good.size() / 2)},
      {"no end line", Damaged("end\n", "")},
      {"text after the end", good + "1 mouse-up 0 1 1\n"},
      {"fewer events than counted", Damaged("events 6", "events 7")},
      {"more events than counted", Damaged("events 6", "events 5")},
      {"unknown kind", Damaged("mouse-up", "mouse-sideways")},
      {"frame out of order", Damaged("\n3 mouse-up", "\n1 mouse-up")},
      {"frame beyond the last", Damaged("\n499 key-down", "\n500 key-down")},
      {"negative frame", Damaged("\n2 mouse-move", "\n-2 mouse-move")},
      {"not a number", Damaged("415 180", "415 abc")},
      {"infinite position", Damaged("415 180", "415 inf")},
      {"huge position", Damaged("415 180", "415 1e30")},
      {"missing field", Damaged("0 415 180", "0 415")},
      {"frame time zero", Damaged("frame-time 0.0166666675", "frame-time 0")},
      {"frame time not finite", Damaged("frame-time 0.0166666675", "frame-time nan")},
      {"seed too large", Damaged("seed 4294967295", "seed 4294967296")},
      {"start scene out of range", Damaged("start 0", "start 9")},
      {"absurd frame count", Damaged("frames 500", "frames 99999999999")},
      {"no runs", Damaged("runs 2", "runs 0")},
      {"odd characters in the version", Damaged("game 0.1.0", "game 0.1\x1b[2J")},
      {"odd save line", Damaged("save GEM 1300", "save GEM")},
      {"lines out of order", Damaged("seed 4294967295\n", "") + "seed 1\n"},
      {"a line longer than any replay's", Damaged("415 180", "415 180" + std::string(300, '0'))},
      {"a long line after the end", good + std::string(100000, ' ') + "\n"},
  };
  for (const auto& c : cases) {
    // A fresh replay and message for each case, so that text left by an earlier refusal cannot
    // pass for this one's.
    Replay replay;
    std::string error;
    EXPECT_FALSE(ParseReplay(c.text, replay, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
  }
}

TEST(Replay, AnotherGameVersionOrOtherContentIsRefused) {
  const Replay r = Sample();
  std::string error;
  EXPECT_TRUE(CheckReplayMatches(r, "0.1.0", "0123456789abcdef", error)) << error;
  EXPECT_FALSE(CheckReplayMatches(r, "0.2.0", "0123456789abcdef", error));
  // The version passed in was 0.2.0, so finding 0.1.0 shows that the message names the version the
  // replay was recorded with.
  EXPECT_NE(error.find("0.1.0"), std::string::npos) << error;
  EXPECT_FALSE(CheckReplayMatches(r, "0.1.0", "fedcba9876543210", error));
  EXPECT_NE(error.find("content"), std::string::npos) << error;
}

}  // namespace
}  // namespace duckrail
