// A regression check across builds: the perfect bot's level-1 run, recorded once with the
// summary line it gave (scripts/record-replay writes both), played back here through the input
// path: the same inputs on the same content must give the same line, hash included.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "autoplay/level_run.h"
#include "autoplay/replay.h"
#include "engine/core/time.h"
#include "engine/storage/prefs.h"
#include "tests/support/scene_fixture.h"

namespace duckrail {
namespace {

class GoldenReplay : public SceneFixture {};

TEST_F(GoldenReplay, TheLevelOneReplayInTheTreeStillGivesItsRecordedLineAndHash) {
  const std::string data = "tests/e2e/data/";
  std::ifstream expectedFile(data + "level1.expected");
  std::string expected;
  ASSERT_TRUE(std::getline(expectedFile, expected)) << "no " << data << "level1.expected";
  const std::optional<RunSummary> recorded = ParseSummary(expected);
  ASSERT_TRUE(recorded && recorded->level == 1 && recorded->result == "won") << expected;
  ASSERT_NE(expected.find(" hash="), std::string::npos) << expected;

  std::ifstream file(data + "level1.replay", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Replay replay;
  std::string error;
  ASSERT_TRUE(ParseReplay(text, replay, error)) << error;
  if (!CheckReplayMatches(replay, GameVersion(), ContentFingerprint(Options().contentDir), error)) {
    FAIL() << error
           << "\nIf the change of the content or the game is meant, run scripts/record-replay "
              "and commit tests/e2e/data/level1.replay and level1.expected.";
  }

  // The session as the executable plays it back: its seed, its save alone (the tips not seen),
  // its first scene, and each recorded event in its frame (the first frame stepped is the
  // replay's frame 0).
  showTips = true;
  Options().seed = replay.seed;
  for (const auto& [key, value] : replay.save) Game().GetPrefs().SetInt(key, value);
  ASSERT_TRUE(LoadScene(replay.startScene));
  const std::int64_t first = Time::FrameCount() + 1;
  for (const ReplayEvent& e : replay.events) Script().PushAt(first + e.frame, e.event);
  LevelRunWatcher watcher;
  std::optional<RunSummary> finished;
  for (std::int64_t frame = 0; frame < replay.frames && !finished; ++frame) {
    Step(replay.frameTime);
    if (watcher.AfterFrame() == LevelRunWatcher::Event::Finished) finished = watcher.Finished();
  }
  ASSERT_TRUE(finished) << "the replay's " << replay.frames << " frames ended no level run";
  EXPECT_EQ(FormatSummary(*finished), expected)
      << "the same inputs on the same content no longer play the same run";
}

}  // namespace
}  // namespace duckrail
