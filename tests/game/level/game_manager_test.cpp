#include <gtest/gtest.h>

#include <algorithm>

#include "engine/physics/rigid_body.h"
#include "engine/storage/prefs.h"
#include "engine/ui/image.h"
#include "game/level/level_loader.h"
#include "game/player/camera_shake.h"
#include "tests/game/game_fixture.h"

namespace duckrail {
namespace {

// Runs on the small test row, whose duck counts are fixed. The level-order test uses the plain
// level fixture instead, because the row's build list holds only two scenes.
class GameManagerTest : public TestRowFixture {};
using GameManagerLevelsTest = LevelFixture;

// The sum must match exactly: with two ducks, 1 + 0 is too few and 2 + 1 too many, and neither
// moves the hunter. Both counters return to zero only when the move starts.
TEST_F(GameManagerTest, MovesOnOnlyWhenKillsPlusEscapesEqualThePlatformAhead) {
  struct Case {
    int kills, escapes;
    bool moves;
  };
  // Platform 1 of the row has two ducks.
  for (const Case c : {Case{1, 1, true}, Case{2, 0, true}, Case{1, 0, false}, Case{2, 1, false},
                       Case{0, 0, false}}) {
    // Two cases expect the same "2 | 2" line, so an earlier one must not satisfy a later check.
    log.Clear();
    StartPlaying();
    ASSERT_EQ(Hunter().currentPlatform->overallDucksNumber, kFirstPlatformDucks);
    Gun().huntCounter = c.kills;
    Gm().MissedDucks = c.escapes;
    Gm().CheckPermissionToGoToTheNextPlatform();
    const std::string line = std::to_string(c.kills + c.escapes) + " | 2";
    EXPECT_TRUE(log.Contains(line)) << line;
    EXPECT_EQ(Hunter().IsRoutineRunning("MoveToTheStartOfTheTheNextPlatform"), c.moves) << line;
    EXPECT_EQ(Gm().MissedDucks, c.moves ? 0 : c.escapes) << line;
    EXPECT_EQ(Gun().huntCounter, c.moves ? 0 : c.kills) << line;
  }
}

// An escape counts on the platform, where a move on clears it, and in the level, where it stays.
TEST_F(GameManagerTest, AnEscapeCountsOnThePlatformAndInTheLevel) {
  StartPlaying();
  Gun().huntCounter = 1;
  Gm().DuckEscaped();  // the second of platform 1's two ducks
  EXPECT_TRUE(Hunter().IsRoutineRunning("MoveToTheStartOfTheTheNextPlatform"));
  EXPECT_EQ(Gm().MissedDucks, 0);
  EXPECT_EQ(Gm().EscapedDucks, 1);
  Gm().DuckEscaped();
  EXPECT_EQ(Gm().MissedDucks, 1);
  EXPECT_EQ(Gm().EscapedDucks, 2);
  // A platform check with nothing new to count leaves the level's count alone.
  Gm().CheckPermissionToGoToTheNextPlatform();
  EXPECT_EQ(Gm().EscapedDucks, 2);
}

TEST_F(GameManagerTest, ThreeHitsHideTheHeartsInTurnAndTheLastOneKillsTheHunterOnce) {
  StartPlaying();
  SceneObject& hunter = Hunter().Owner();
  UIManager& ui = Ui();
  ASSERT_EQ(Gm().PlayerHealth, GameManager::kHearts);
  ASSERT_EQ(ui.hearts.size(), static_cast<std::size_t>(GameManager::kHearts));
  for (int hit = 0; hit < 2; ++hit) {
    Gm().PlayerGotDamaged();
    for (int h = 0; h < 3; ++h) EXPECT_EQ(ui.hearts[h]->ActiveSelf(), h < 2 - hit) << hit;
    EXPECT_FALSE(ui.losePanel->ActiveSelf());
    EXPECT_NE(hunter.GetComponent<FirstPersonController>(), nullptr);
  }
  Gm().PlayerGotDamaged();
  Step(kFrame);
  EXPECT_FALSE(ui.hearts[0]->ActiveSelf());
  EXPECT_TRUE(ui.losePanel->ActiveSelf());
  EXPECT_EQ(hunter.GetComponent<FirstPersonController>(), nullptr);
  EXPECT_EQ(hunter.GetComponent<SimpleGun>(), nullptr);
  RigidBody* body = hunter.GetComponent<RigidBody>();
  ASSERT_NE(body, nullptr);
  EXPECT_FALSE(body->IsKinematic());
  EXPECT_TRUE(body->UseGravity());
  const glm::vec3 start = hunter.GetTransform().Position();
  StepSeconds(1.5f, kFrame);
  EXPECT_LT(hunter.GetTransform().Position().z, start.z);  // pushed backwards

  // A bullet that arrives after the death, and a duck that escapes later, change nothing.
  ui.losePanel->SetActive(false);
  Gm().PlayerGotDamaged();
  Gm().DuckEscaped();
  Step(kFrame);
  EXPECT_EQ(Gm().PlayerHealth, -1);
  EXPECT_FALSE(ui.losePanel->ActiveSelf());
}

TEST_F(GameManagerTest, AHitShakesTheViewForFifteenHundredthsOfASecondAtMostFourTenthsAside) {
  StartPlaying();
  CameraShake& shake = *Gm().cameraShake;
  const glm::vec3 rest = shake.GetTransform().LocalPosition();
  Gm().ShakeCamera();
  float widest = 0.0f;
  for (int frame = 0; frame < 9; ++frame) {  // 0.15 s: the frames of the shake
    ASSERT_TRUE(shake.IsRoutineRunning("Shake")) << frame;
    const glm::vec3 at = shake.GetTransform().LocalPosition();
    widest = std::max({widest, std::abs(at.x - rest.x), std::abs(at.y - rest.y)});
    Step(kFrame);
  }
  EXPECT_FALSE(shake.IsRoutineRunning("Shake"));
  EXPECT_EQ(shake.GetTransform().LocalPosition(), rest);
  EXPECT_LE(widest, 0.4f);
  EXPECT_GT(widest, 0.1f);
}

TEST_F(GameManagerTest, DuckTotalCountsEntriesDistanceDucksAndTheBossGroupsExtraHunts) {
  LoadLevel();
  // 2 + 1 path ducks, one distance duck and the boss entry, whose group gives three hunt events.
  EXPECT_EQ(Gm().GetDucksCounts(), kRowDucks);
  Platform& last = PlatformAt(3);
  last.distanceDuckIntervals = {1.0f, 2.0f};
  EXPECT_EQ(Gm().GetDucksCounts(), kRowDucks + 2);
  // A path duck counted as 1 becomes a boss entry counted as 3, so the total rises by 2 more, from
  // 9 to 11.
  PlatformAt(1).duckType[1] = Platform::DuckType::Boss;  // a second boss entry
  EXPECT_EQ(Gm().GetDucksCounts(), kRowDucks + 4);
  Gm().platforms->clear();
  EXPECT_EQ(Gm().GetDucksCounts(), 0);
}

// Next runs through the shipped levels and back to the first.
TEST_F(GameManagerLevelsTest, ScoreGemsAndNextLevel) {
  LoadLevel();
  Gm().Score = 20;
  Gm().UpdateScore(10);
  EXPECT_EQ(Gm().Score, 30);
  EXPECT_TRUE(log.Contains("Score: 30"));
  Gm().DucksNumber = 7;
  // With no bullets used the result is 0; with 2 bullets for 7 ducks it is 3, which is 7 / 2
  // without its fraction.
  EXPECT_EQ(Gm().CalculateGem(), 0);
  Gm().UsedBulletAmount = 2;
  EXPECT_EQ(Gm().CalculateGem(), 3);

  struct Case {
    int stored;  // -1: no key
    int next;
  };
  const int last = LevelLoader::kLevelCount;
  // Scene 1 is loaded in every case, so the next level follows from the stored number and not from
  // the running scene.
  for (const Case c : {Case{3, 4}, Case{last - 1, last}, Case{last, 1}, Case{-1, 1}}) {
    LoadLevel();
    Prefs& prefs = Game().GetPrefs();
    if (c.stored < 0) {
      // The previous case leaves 1 in the prefs, so the key has to be removed for this one.
      prefs.DeleteKey("LEVEL");
    } else {
      prefs.SetInt("LEVEL", c.stored);
    }
    log.Clear();
    Gm().GoNextLevel();
    Step(kFrame);
    EXPECT_EQ(prefs.GetInt("LEVEL", -1), c.next) << c.stored;
    EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), c.next) << c.stored;
    EXPECT_TRUE(log.Contains(std::to_string(c.next))) << c.stored;
  }
}

TEST_F(GameManagerTest, TravelLegFillsTheBarWithTheHuntersProgress) {
  StartPlaying();
  // Kept because the UI points to another bar once the leg ends.
  UiImage* firstBar = Ui().travelProgressBar.Get();
  Transform& hunter = Hunter().GetTransform();
  Hunter().SetEnabled(false);  // hold the hunter where the test puts it
  hunter.SetPosition(glm::vec3(0.0f, 0.0f, 15.0f));
  Gm().UpdateDistancePoint(10.0f, 30.0f);
  EXPECT_TRUE(log.Contains("playerStartPoint: 10 | playerEndPoint: 30"));
  // (15 - 10) / (30 - 10) = 0.25, set by the call itself without waiting for a frame.
  EXPECT_FLOAT_EQ(firstBar->fillAmount, 0.25f);
  hunter.SetPosition(glm::vec3(0.0f, 0.0f, 5.0f));
  Step(kFrame);
  EXPECT_FLOAT_EQ(firstBar->fillAmount, -0.25f);  // not clamped: it shows as empty
  Gm().StopDistanceBar();
  hunter.SetPosition(glm::vec3(0.0f, 0.0f, 25.0f));
  Step(kFrame);
  EXPECT_FLOAT_EQ(firstBar->fillAmount, -0.25f);  // the leg is over: the bar keeps its fill
  EXPECT_NE(Ui().travelProgressBar.Get(), firstBar);
  EXPECT_EQ(Ui().currentBarIndex, 3);
}

}  // namespace
}  // namespace duckrail
