/*
 * Drives the pause menu with scripted keys, clicks and window events and checks what stands still
 * while it is open. Pausing sets the time scale to 0, pauses the audio and disables the gun and
 * the hunter; resuming brings back the scale from before, which may itself be 0 or 0.25. Frames
 * still run during a pause, so the menu gets its input although game time does not move. A freshly
 * loaded level is held at scale 0 by its shoot tutorial, so tests that need a running game call
 * StartPlaying first.
 */
#include "game/ui/pause_menu.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/time.h"
#include "engine/input/sdl_input_source.h"
#include "engine/platform/analytics.h"
#include "game/ducks/duck_controller.h"
#include "tests/game/ui/menu_helpers.h"

namespace duckrail {
namespace {

class PauseMenuTest : public MenuFixture {
 protected:
  // Read anew on each call, so that checks after a restart do not use a reference from before the
  // reload.
  PauseMenu& Menu() { return *PauseMenu::instance; }
  SceneObject& MenuWidget(const std::string& path) { return Widget("Pause Menu", path); }
  bool PanelShown() { return Menu().panel->ActiveInHierarchy(); }
  void Drag(glm::vec2 from, glm::vec2 to) {
    Script().MouseMove(from);
    Script().MouseDown(from);
    Step(kFrame);
    // The way is covered in ten steps of one frame each, so the movement arrives bit by bit as
    // from a real mouse and not as one jump.
    for (int i = 1; i <= 10; ++i) {
      Script().MouseMove(from + (to - from) * (static_cast<float>(i) / 10.0f));
      Step(kFrame);
    }
    Script().MouseUp(to);
    Step(kFrame);
  }
};

TEST_F(PauseMenuTest, EscapeFreezesARunningLevelAndResumesItWhereItWas) {
  StartPlaying();
  StepSeconds(1.5f, kFrame);  // ducks on their way, the hunter's first run under way
  ASSERT_EQ(Time::Scale(), 1.0f);
  SimpleGun& gun = Gun();
  FirstPersonController& hunter = Hunter();
  Escape();
  EXPECT_TRUE(Menu().IsPaused());
  EXPECT_TRUE(PanelShown());
  EXPECT_EQ(Time::Scale(), 0.0f);
  EXPECT_TRUE(Audio::IsPaused());
  EXPECT_FALSE(gun.Enabled());
  EXPECT_FALSE(hunter.Enabled());

  const double gameTime = Time::Now();
  const glm::vec3 hunterAt = hunter.GetTransform().Position();
  std::vector<glm::vec3> ducks;
  for (DuckController* duck : ActiveScene().FindAll<DuckController>()) {
    ducks.push_back(duck->GetTransform().Position());
  }
  // Without a duck in the air the comparison below would pass without testing anything.
  ASSERT_FALSE(ducks.empty());
  StepSeconds(2.0f, kFrame);
  EXPECT_EQ(Time::Now(), gameTime);
  EXPECT_EQ(hunter.GetTransform().Position(), hunterAt);
  std::size_t i = 0;
  // Ducks are matched by their order in FindAll, which relies on none being spawned or removed
  // during the pause.
  for (DuckController* duck : ActiveScene().FindAll<DuckController>()) {
    EXPECT_EQ(duck->GetTransform().Position(), ducks[i++]);
  }

  // Space, the right button and the shoot control itself fire nothing under the menu.
  const int shots = Gm().UsedBulletAmount;
  for (int key : {keys::kSpace, keys::kRightMouse}) {
    Script().KeyDown(key);
    Step(kFrame);
    Script().KeyUp(key);
    Step(kFrame);
  }
  // A disabled component can still be called directly, so this checks that the gun itself ignores
  // the press.
  gun.OnAimPressed();
  EXPECT_EQ(Gm().UsedBulletAmount, shots);
  EXPECT_EQ(Time::Scale(), 0.0f);

  Escape();
  EXPECT_FALSE(Menu().IsPaused());
  EXPECT_FALSE(PanelShown());
  EXPECT_EQ(Time::Scale(), 1.0f);
  EXPECT_FALSE(Audio::IsPaused());
  EXPECT_TRUE(gun.Enabled());
  StepSeconds(0.5f, kFrame);
  EXPECT_GT(Time::Now(), gameTime);
  // Two seconds passed under the menu. Catching up on them would put the clock at least 2.5
  // seconds on, while half a second of play plus the frames of the Escape press stays below 0.6.
  EXPECT_LT(Time::Now(), gameTime + 0.6);  // on from where it stood, not caught up
}

TEST_F(PauseMenuTest, TheShootTutorialsFreezeSurvivesAPauseAndPressesInTheMenu) {
  LoadLevel();
  SceneObject& tutorial = Ui().shootTutPanel->GetTransform().GetChild(0)->Owner();
  // The tutorial already holds the scale at 0, so the pause has to remember that value and must
  // not assume 1.
  ASSERT_EQ(Time::Scale(), 0.0f);
  Escape();
  ASSERT_TRUE(Menu().IsPaused());
  // Presses on the menu, and the shoot keys under it, neither end the tutorial nor start the
  // game.
  Click(MenuWidget("Panel/Window/Title"));
  Script().KeyDown(keys::kSpace);
  Step(kFrame);
  Script().KeyUp(keys::kSpace);
  Step(kFrame);
  EXPECT_EQ(Time::Scale(), 0.0f);
  EXPECT_TRUE(tutorial.ActiveSelf());
  Click(MenuWidget("Panel/Window/Resume Button"));
  EXPECT_FALSE(Menu().IsPaused());
  // Resuming returns to the tutorial's freeze; the tap that follows is what ends it.
  EXPECT_EQ(Time::Scale(), 0.0f);
  EXPECT_TRUE(tutorial.ActiveSelf());
  Tap();
  EXPECT_EQ(Time::Scale(), 1.0f);
  EXPECT_FALSE(tutorial.ActiveSelf());
}

TEST_F(PauseMenuTest, HudPauseButtonStopsTheLookAndAnOddTimeScaleComesBack) {
  StartPlaying();
  // A value other than 0 and 1 shows that resuming restores the earlier scale instead of setting a
  // fixed one.
  Time::SetScale(0.25f);  // as a slowed moment of play would have it
  FirstPersonController& hunter = Hunter();
  SceneObject& pause = Widget("UI", "UI Canvas/In Game Panel/Pause Button");
  Click(pause);
  ASSERT_TRUE(Menu().IsPaused());
  // Taken after the click on the pause button, so a turn caused by that press would not count
  // against the drag.
  const glm::quat view = hunter.GetTransform().Rotation();
  const glm::quat camera = hunter.cameraTransform->Rotation();
  Drag({100.0f, 300.0f}, {450.0f, 200.0f});
  EXPECT_EQ(hunter.GetTransform().Rotation(), view);
  EXPECT_EQ(hunter.cameraTransform->Rotation(), camera);

  // Settings over the menu: Escape closes them first, then resumes.
  Click(MenuWidget("Panel/Window/Settings Button"));
  ASSERT_TRUE(SettingsMenu::instance->IsOpen());
  Escape();
  EXPECT_FALSE(SettingsMenu::instance->IsOpen());
  EXPECT_TRUE(Menu().IsPaused());
  EXPECT_EQ(Time::Scale(), 0.0f);
  Escape();
  EXPECT_FALSE(Menu().IsPaused());
  EXPECT_EQ(Time::Scale(), 0.25f);
  // The scale is static state, so it is put back to normal for whatever runs next.
  Time::SetScale(1.0f);
}

TEST_F(PauseMenuTest, FocusLossThroughSdlsQueuePausesAndItsReturnDoesNotResume) {
  StartPlaying();
  SdlInputSource sdl;
  // Sends a window event through SDL's real queue and lets the input source poll it. The polled
  // list is dropped: the focus change takes effect without it by the end of the next frame.
  auto push = [&](Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    std::vector<InputEvent> events;
    sdl.Poll(events);
    Step(kFrame);
  };
  push(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_TRUE(Menu().IsPaused());
  EXPECT_EQ(Time::Scale(), 0.0f);
  push(SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_TRUE(Menu().IsPaused());
  EXPECT_EQ(Time::Scale(), 0.0f);
  Click(MenuWidget("Panel/Window/Resume Button"));
  EXPECT_EQ(Time::Scale(), 1.0f);
}

TEST_F(PauseMenuTest, RestartReloadsTheLevelAndQuitEndsTheGame) {
  StartPlaying();
  Escape();
  // Drops the events of the first run, so the list checked below belongs to the restart.
  Analytics::Current().ClearEvents();
  Click(MenuWidget("Panel/Window/Restart Button"));
  // One frame more than the two of the click, so that the reload has taken place before the
  // checks.
  Step(kFrame);
  EXPECT_FALSE(GameFreeze::IsFrozen());
  EXPECT_FALSE(Audio::IsPaused());
  EXPECT_FALSE(Menu().IsPaused());
  EXPECT_EQ(Time::Scale(), 0.0f);  // the new level waits behind its tutorial
  // The new start has to be the sole event: leaving the old run reports neither a failure nor a
  // completion.
  EXPECT_EQ(Analytics::Current().Events(),
            (std::vector<AnalyticsEvent>{ProgressionEvent{ProgressionStatus::Start, "0", "", -1}}));
  Escape();
  Click(MenuWidget("Panel/Window/Quit Button"));
  // Quitting is recorded as a request, so the engine is still there to be asked about it.
  EXPECT_TRUE(GetEngine().QuitRequested());
}

}  // namespace
}  // namespace duckrail
