// The watchdog of what the player sees and hears, rule by rule on level 1's real rig and HUD:
// each fault is made by hand and must be named, and the same scene without it must pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "autoplay/hunter_bot.h"
#include "autoplay/view_watch.h"
#include "engine/audio/audio.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "game/level/game_manager.h"
#include "game/postlevel/post_level_field.h"
#include "game/ui/pause_menu.h"
#include "game/ui/ui_manager.h"
#include "tests/support/scene_fixture.h"

namespace duckrail {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

/// Every rule but `rule`: each case looks at its own rule only.
std::set<std::string> AllBut(const std::string& rule) {
  std::set<std::string> skipped(ViewWatchdog::RuleNames().begin(), ViewWatchdog::RuleNames().end());
  skipped.erase(rule);
  return skipped;
}

class ViewWatchTest : public SceneFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadScene(1));
    Step(kFrame);
    // The first press hides the shoot tutorial and starts the level.
    Script().MouseMove(HunterBot::kEmptyPoint);
    Script().MouseDown(HunterBot::kEmptyPoint);
    Step(kFrame);
    Script().MouseUp(HunterBot::kEmptyPoint);
    Step(kFrame);
  }
  /// Steps `frames` frames, each checked; the first fault.
  std::optional<WatchFault> Watch(ViewWatchdog& watchdog, int frames) {
    for (int i = 0; i < frames; ++i) {
      Step(kFrame);
      if (auto fault = watchdog.AfterFrame(++frame_)) return fault;
    }
    return std::nullopt;
  }
  static Transform& Find(const char* path) {
    SceneObject* object = FindByName(path);
    EXPECT_NE(object, nullptr) << path;
    return object->GetTransform();
  }
  /// A box of `size` drawn `ahead` units in front of the eye.
  static SceneObject& BoxAhead(float ahead, float size) {
    const Transform& eye = Camera::Main()->GetTransform();
    SceneObject& box = CreateObject("Box Ahead");
    box.GetTransform().SetPosition(eye.Position() + eye.Forward() * ahead);
    box.GetTransform().SetLocalScale(glm::vec3(size));
    box.AddComponent<MeshRenderer>();
    return box;
  }
  /// A text on the HUD's canvas at a canvas position.
  static Text& TextAt(const std::string& words, glm::vec2 where, Transform* parent = nullptr) {
    SceneObject& object = CreateObject("Test Text", parent ? parent : &Find("UI Canvas"));
    UiRect& rect = object.AddComponent<UiRect>();
    rect.anchoredPosition = where;
    rect.sizeDelta = {400.0f, 100.0f};
    Text& text = object.AddComponent<Text>();
    text.text = words;
    text.fontSize = 60.0f;
    return text;
  }
  std::int64_t frame_ = 0;
};

TEST_F(ViewWatchTest, TheRigAtRestPassesAndIsReadAsThePlayerSeesIt) {
  ViewWatchdog watchdog(AllBut("roll"));
  EXPECT_EQ(Watch(watchdog, 2), std::nullopt);
  EXPECT_TRUE(watchdog.Readings().firstPerson);
  EXPECT_TRUE(watchdog.Readings().gunInHand);
  EXPECT_TRUE(watchdog.Readings().crosshairShown);
  ASSERT_TRUE(watchdog.Readings().eyeAboveDeck.has_value());
  EXPECT_NEAR(*watchdog.Readings().eyeAboveDeck, 1.6f, 0.2f);
  for (const char* rule : {"eye-height", "near-cover", "text-overlap", "crosshair"}) {
    ViewWatchdog one(AllBut(rule));
    EXPECT_EQ(Watch(one, 2), std::nullopt) << rule;
  }
}

TEST_F(ViewWatchTest, AViewTiltedBeyondHalfADegreeIsARoll) {
  Transform& pivot = Find("Hunter/View Pivot");
  struct Case {
    float roll;
    bool fault;
  };
  for (const Case c :
       {Case{0.3f, false}, Case{-0.45f, false}, Case{0.8f, true}, Case{-6.0f, true}}) {
    pivot.SetLocalEulerAngles({0.0f, 0.0f, c.roll});
    ViewWatchdog watchdog(AllBut("roll"));
    const std::optional<WatchFault> fault = Watch(watchdog, 1);
    EXPECT_EQ(fault.has_value(), c.fault) << c.roll;
    EXPECT_NEAR(std::abs(watchdog.Readings().roll), std::abs(c.roll), 0.05f) << c.roll;
    if (fault) {
      EXPECT_EQ(fault->rule, "roll");
    }
  }
  // Pitch alone never rolls.
  pivot.SetLocalEulerAngles({40.0f, 0.0f, 0.0f});
  ViewWatchdog watchdog(AllBut("roll"));
  EXPECT_EQ(Watch(watchdog, 1), std::nullopt);
}

TEST_F(ViewWatchTest, AnEyeDroppedToTheDeckOrSunkIntoItIsCaught) {
  Transform& pivot = Find("Hunter/View Pivot");
  const glm::vec3 rest = pivot.LocalPosition();
  pivot.SetLocalPosition(rest - glm::vec3(0.0f, 1.0f, 0.0f));
  ViewWatchdog low(AllBut("eye-height"));
  std::optional<WatchFault> fault = Watch(low, 1);
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->rule, "eye-height");
  EXPECT_NE(fault->detail.find("0.60 above the deck"), std::string::npos) << fault->detail;

  pivot.SetLocalPosition(rest - glm::vec3(0.0f, 1.8f, 0.0f));
  ViewWatchdog sunk(AllBut("eye-height"));
  fault = Watch(sunk, 1);
  ASSERT_TRUE(fault.has_value());
  EXPECT_NE(fault->detail.find("inside a deck"), std::string::npos) << fault->detail;
}

TEST_F(ViewWatchTest, SomethingLargeNearTheEyeFailsOnlyAfterAQuarterSecond) {
  ViewWatchdog watchdog(AllBut("near-cover"));
  SceneObject& near = BoxAhead(0.6f, 0.4f);
  EXPECT_EQ(Watch(watchdog, 14), std::nullopt);  // 0.23 s
  EXPECT_GT(watchdog.Readings().nearCover, 0.15f);
  const std::optional<WatchFault> fault = Watch(watchdog, 3);
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->rule, "near-cover");
  EXPECT_NE(fault->detail.find("\"Box Ahead\""), std::string::npos) << fault->detail;

  // The same box farther than a unit, or a small one near: neither counts.
  near.GetTransform().SetPosition(near.GetTransform().Position() +
                                  Camera::Main()->GetTransform().Forward() * 1.5f);
  near.GetTransform().SetLocalScale(glm::vec3(1.5f));
  BoxAhead(0.6f, 0.04f);
  ViewWatchdog again(AllBut("near-cover"));
  EXPECT_EQ(Watch(again, 30), std::nullopt);
  EXPECT_LT(again.Readings().nearCover, 0.15f);
}

TEST_F(ViewWatchTest, TheHuntersOwnBodyInViewAndAGunTurnedAwayAreCaught) {
  Transform& hand = Find("Hunter/Hunter Parent/Hunter Body/Hand");
  const glm::vec3 rest = hand.LocalPosition();
  hand.SetLocalPosition({0.0f, 0.0f, 1.0f});
  ViewWatchdog body(AllBut("own-body"));
  std::optional<WatchFault> fault = Watch(body, 1);
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->rule, "own-body");
  EXPECT_NE(fault->detail.find("\"Hand\""), std::string::npos) << fault->detail;
  hand.SetLocalPosition(rest);

  // The gun moved off to the right, to the middle of the view, up to the top.
  Transform& pivot = Find("Hunter/Gun Holder/Gun Camera/Gun Pivot");
  const glm::vec3 held = pivot.LocalPosition();
  for (const glm::vec3 away :
       {glm::vec3(1.5f, 0.0f, 0.0f), glm::vec3(-0.3f, 0.15f, 0.0f), glm::vec3(0.0f, 0.6f, 0.0f)}) {
    pivot.SetLocalPosition(held + away);
    ViewWatchdog gun(AllBut("gun-off-view"));
    fault = Watch(gun, 1);
    ASSERT_TRUE(fault.has_value()) << away.x << "," << away.y;
    EXPECT_EQ(fault->rule, "gun-off-view");
  }
  pivot.SetLocalPosition(held);
  ViewWatchdog gun(AllBut("gun-off-view"));
  EXPECT_EQ(Watch(gun, 1), std::nullopt);
  ASSERT_TRUE(gun.Readings().gun.has_value());
}

TEST_F(ViewWatchTest, OverlappingTextsAreCaughtUnlessAnOpaquePanelCoversThem) {
  TextAt("ONE", {0.0f, 300.0f});
  Text& two = TextAt("TWO", {60.0f, 310.0f});
  ViewWatchdog watchdog(AllBut("text-overlap"));
  const std::optional<WatchFault> fault = Watch(watchdog, 1);
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->rule, "text-overlap");
  EXPECT_NE(fault->detail.find("\"ONE\""), std::string::npos) << fault->detail;

  // Side by side they only touch at most.
  two.Owner().GetComponent<UiRect>()->anchoredPosition = {0.0f, 420.0f};
  ViewWatchdog apart(AllBut("text-overlap"));
  EXPECT_EQ(Watch(apart, 1), std::nullopt);

  // Under the lose panel (drawn later) the pile is still read through its see-through backing,
  // and not under an opaque one.
  two.Owner().GetComponent<UiRect>()->anchoredPosition = {60.0f, 310.0f};
  UIManager::instance->losePanel->SetActive(true);
  ViewWatchdog seeThrough(AllBut("text-overlap"));
  EXPECT_NE(Watch(seeThrough, 1), std::nullopt);
  UIManager::instance->losePanel->GetComponent<UiImage>()->color.a = 1.0f;
  ViewWatchdog covered(AllBut("text-overlap"));
  EXPECT_EQ(Watch(covered, 1), std::nullopt);
}

TEST_F(ViewWatchTest, AWorldLabelOverAPanelIsCaught) {
  // A post straight ahead with its label drawn after the pause menu's panel, on its canvas.
  const Transform& eye = Camera::Main()->GetTransform();
  SceneObject& frame = CreateObject("Label Frame", &Find("Pause Menu"));
  frame.AddComponent<UiRect>();
  Text& label = TextAt("x9", {0.0f, 0.0f}, &frame.GetTransform());
  SceneObject& post = CreateObject("Test Post");
  post.GetTransform().SetPosition(eye.Position() + eye.Forward() * 10.0f);
  post.AddComponent<PostRectangle>().indexText = &label;
  ASSERT_TRUE(PauseMenu::instance && PauseMenu::instance->panel);
  SceneObject& panel = *PauseMenu::instance->panel;
  panel.SetActive(true);
  ViewWatchdog watchdog(AllBut("label-over-panel"));
  const std::optional<WatchFault> fault = Watch(watchdog, 2);
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->rule, "label-over-panel");
  EXPECT_NE(fault->detail.find("\"x9\" draws over"), std::string::npos) << fault->detail;

  // Drawn before the panel it still shows through the panel's see-through backing; under an
  // opaque one it is hidden.
  frame.GetTransform().SetAsFirstSibling();
  ViewWatchdog through(AllBut("label-over-panel"));
  const std::optional<WatchFault> seen = Watch(through, 2);
  ASSERT_TRUE(seen.has_value());
  EXPECT_NE(seen->detail.find("shows through"), std::string::npos) << seen->detail;
  panel.GetComponent<UiImage>()->color.a = 1.0f;
  ViewWatchdog under(AllBut("label-over-panel"));
  EXPECT_EQ(Watch(under, 2), std::nullopt);
}

TEST_F(ViewWatchTest, TheCrosshairShowsOnlyWithTheGunInHand) {
  // The display would hide it itself; here it is left shown by hand.
  UIManager::instance->SetEnabled(false);
  UIManager::instance->losePanel->SetActive(true);
  ViewWatchdog lost(AllBut("crosshair"));
  std::optional<WatchFault> fault = Watch(lost, 1);
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->rule, "crosshair");
  UIManager::instance->losePanel->SetActive(false);

  FindByName("Hunter/Gun Holder/Gun Camera/Gun Pivot")->SetActive(false);
  ViewWatchdog noGun(AllBut("crosshair"));
  fault = Watch(noGun, 1);
  ASSERT_TRUE(fault.has_value());
  EXPECT_NE(fault->detail.find("no gun in hand"), std::string::npos) << fault->detail;

  UIManager::instance->crossHair->SetActive(false);
  ViewWatchdog hidden(AllBut("crosshair"));
  EXPECT_EQ(Watch(hidden, 1), std::nullopt);
}

TEST_F(ViewWatchTest, AnEventMustBeHeardWithinHalfASecond) {
  GameManager& gm = *GameManager::instance;
  {
    ViewWatchdog watchdog(AllBut("silent-event"));
    EXPECT_EQ(Watch(watchdog, 1), std::nullopt);
    gm.PlayerHealth -= 1;  // a heart lost with nothing played
    EXPECT_EQ(Watch(watchdog, 25), std::nullopt);
    const std::optional<WatchFault> fault = Watch(watchdog, 10);
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->rule, "silent-event");
    EXPECT_NE(fault->detail.find("heart lost"), std::string::npos) << fault->detail;
  }
  {
    ViewWatchdog watchdog(AllBut("silent-event"));
    EXPECT_EQ(Watch(watchdog, 1), std::nullopt);
    gm.HuntedDuckAmount += 1;
    EXPECT_EQ(Watch(watchdog, 5), std::nullopt);
    Audio::Play("shot");  // the press of the button is not the hit's sound
    EXPECT_EQ(Watch(watchdog, 5), std::nullopt);
    Audio::Play("quack");
    EXPECT_EQ(Watch(watchdog, 40), std::nullopt);
  }
}

// A person's drag through the real input path (the bots turn in one move and never roll): right
// 80 px, down 80 px, then left 160 px, 8 px a frame, with the view checked on every frame.
TEST_F(ViewWatchTest, ADragRightDownThenLeftKeepsTheHorizonLevel) {
  ViewWatchdog watchdog(AllBut("roll"));
  glm::vec2 at = HunterBot::kDragStart;
  Script().MouseMove(at);
  Script().MouseDown(at);
  std::optional<WatchFault> fault = Watch(watchdog, 1);
  float worst = 0.0f;
  for (const glm::vec2 step : {glm::vec2(8, 0), glm::vec2(0, -8), glm::vec2(-8, 0)}) {
    const int frames = step.x < 0.0f ? 20 : 10;
    for (int i = 0; i < frames && !fault; ++i) {
      at += step;
      Script().MouseMove(at);
      fault = Watch(watchdog, 1);
      worst = std::max(worst, std::abs(watchdog.Readings().roll));
    }
  }
  Script().MouseUp(at);
  if (!fault) fault = Watch(watchdog, 1);
  EXPECT_EQ(fault, std::nullopt) << FormatWatchFault(*fault);
  EXPECT_LE(worst, ViewWatchdog::kMostRoll);
  // The drag did turn the view: left of where it started (80 px net), and down.
  const glm::vec3 forward = Camera::Main()->GetTransform().Forward();
  EXPECT_LT(forward.x, -0.05f);
  EXPECT_LT(forward.y, -0.05f);
}

}  // namespace
}  // namespace duckrail
