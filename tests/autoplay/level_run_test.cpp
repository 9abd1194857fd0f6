// The watcher's reading of a level run's end from the game's state.
#include <gtest/gtest.h>

#include "autoplay/level_run.h"
#include "tests/game/game_fixture.h"

namespace duckrail {
namespace {

class LevelRunTest : public LevelFixture {};

TEST_F(LevelRunTest, ARailThatEndsWithNothingLeftToDoEndsTheRun) {
  LevelRunWatcher watcher;
  StartPlaying();
  ASSERT_EQ(watcher.AfterFrame(), LevelRunWatcher::Event::Started);
  // The hop onto the last platform and the run along it, with no fight won: nothing comes after.
  const int last = static_cast<int>(Gm().platforms->size()) - 1;
  Hunter().platformIndex = last;
  Hunter().StartMovement();
  int frames = 0;
  LevelRunWatcher::Event event = LevelRunWatcher::Event::None;
  while (event == LevelRunWatcher::Event::None && frames < 300) {
    Step(kFrame);
    ++frames;
    event = watcher.AfterFrame();
  }
  ASSERT_EQ(event, LevelRunWatcher::Event::Finished);
  EXPECT_EQ(watcher.Finished().result, "ended");
  // Not before the hop (one second) and the run (one second) are over.
  EXPECT_GE(frames, 119);
  EXPECT_LE(frames, 124);
  EXPECT_FALSE(watcher.Running());
}

TEST_F(LevelRunTest, ALevelSceneWithoutItsLevelStateIsEmptyOnItsThirdFrame) {
  LoadLevel();
  LevelRunWatcher watcher;
  DestroyImmediate(Gm().Owner());
  std::vector<LevelRunWatcher::Event> events;
  for (int frame = 0; frame < 4; ++frame) {
    Step(kFrame);
    events.push_back(watcher.AfterFrame());
  }
  using Event = LevelRunWatcher::Event;
  EXPECT_EQ(events, (std::vector<Event>{Event::None, Event::None, Event::Empty, Event::None}));
  EXPECT_EQ(watcher.EmptyLevel(), 1);
}

}  // namespace
}  // namespace duckrail
