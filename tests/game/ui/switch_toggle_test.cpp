/*
 * Checks that flipping a toggle slides the switch's handle to its mirrored x and changes the
 * background colour at the end of the slide. The first tests build a bare switch with
 * `MakeSwitch`, flip the toggle directly and step frames to watch handle, colour and `isRunning`.
 * They differ in which clock drives the slide, as game time can stand still while real time goes
 * on. The last test clicks the real settings panel and follows the choices into the audio and
 * haptics state and across a reload of the level.
 */
#include "game/ui/switch_toggle.h"

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/core/time.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "game/ui/pause_menu.h"
#include "tests/game/ui/menu_helpers.h"

namespace duckrail {
namespace {

constexpr glm::vec4 kGrey{0.5f, 0.5f, 0.5f, 1.0f};
constexpr glm::vec4 kGreen{0.2f, 0.8f, 0.3f, 1.0f};

class SwitchToggleTest : public MenuFixture {
 protected:
  /// A switch (background with the toggle) and its handle at anchored x `handleX`.
  SwitchToggle& MakeSwitch(float handleX, bool startsOn, bool unscaled = false) {
    SceneObject& background = ActiveScene().CreateObject("Switch");
    // Stays inactive until the handle, colours and clock are set, so the switch does not start up
    // half configured.
    background.SetActive(false);
    background.AddComponent<UiRect>();
    background.AddComponent<UiImage>().color = kGrey;
    toggle = &background.AddComponent<Toggle>();
    toggle->isOn = startsOn;
    SceneObject& handleObject = ActiveScene().CreateObject("Handle", &background.GetTransform());
    handle = &handleObject.AddComponent<UiRect>();
    // The y of 7 is there to show that a slide changes x alone.
    handle->anchoredPosition = {handleX, 7.0f};
    SwitchToggle& look = background.AddComponent<SwitchToggle>();
    look.uiHandleRectTransform = handle;
    look.backgroundActiveColor = kGreen;
    look.useUnscaledTime = unscaled;
    background.SetActive(true);
    image = background.GetComponent<UiImage>();
    return look;
  }
  void Run() {
    LoadLevel();
    // A level starts frozen until the first press, and a switch on game time would not move before
    // it.
    Tap();
  }  // game time runs

  // Set by `MakeSwitch`; null until a test has called it.
  Toggle* toggle = nullptr;
  UiRect* handle = nullptr;
  UiImage* image = nullptr;
};

TEST_F(SwitchToggleTest, HandleSlidesToItsMirrorInAFifthOfASecondAndBack) {
  Run();
  SwitchToggle& look = MakeSwitch(-30.0f, false);
  // The switch took its "off" colour from the image as it was at creation; only the "on" colour
  // was given to it.
  EXPECT_EQ(look.backgroundDefaultColor, kGrey);
  toggle->SetIsOn(true);
  EXPECT_TRUE(look.isRunning);
  float last = handle->anchoredPosition.x;
  for (int frame = 0; frame < 6; ++frame) {
    Step(kFrame);
    EXPECT_GT(handle->anchoredPosition.x, last);  // eased, but always onwards
    last = handle->anchoredPosition.x;
  }
  EXPECT_GT(last, -30.0f);
  EXPECT_LT(last, 30.0f);
  EXPECT_EQ(image->color, kGrey);  // the colour changes at the end
  // Together with the six frames above this passes the fifth of a second, so the handle must rest
  // exactly on the mirror: -30 becomes 30.
  StepSeconds(0.15f, kFrame);
  EXPECT_FALSE(look.isRunning);
  EXPECT_FLOAT_EQ(handle->anchoredPosition.x, 30.0f);
  EXPECT_FLOAT_EQ(handle->anchoredPosition.y, 7.0f);
  EXPECT_EQ(image->color, kGreen);

  toggle->SetIsOn(false);
  StepSeconds(0.25f, kFrame);
  EXPECT_FLOAT_EQ(handle->anchoredPosition.x, -30.0f);
  EXPECT_EQ(image->color, kGrey);
}

TEST_F(SwitchToggleTest, ASwitchThatStartsOnSlidesOnceAtCreation) {
  Run();
  // The handle is placed at the "off" side even though the toggle starts on, so reaching 30 shows
  // that the switch slid without any change of the toggle.
  MakeSwitch(-30.0f, true);
  StepSeconds(0.3f, kFrame);
  EXPECT_FLOAT_EQ(handle->anchoredPosition.x, 30.0f);
  EXPECT_EQ(image->color, kGreen);
}

TEST_F(SwitchToggleTest, FrozenGameTimeHoldsTheSlideAndDropsFurtherChanges) {
  Run();
  SwitchToggle& look = MakeSwitch(-30.0f, false);
  Time::SetScale(0.0f);
  Step(kFrame);
  toggle->SetIsOn(true);
  StepSeconds(1.0f, kFrame);
  // The slide has begun but gets no game time, so it stays running for the whole freeze; that is
  // what makes the next change fall away.
  EXPECT_TRUE(look.isRunning);
  EXPECT_FLOAT_EQ(handle->anchoredPosition.x, -30.0f);
  toggle->SetIsOn(false);  // dropped: a slide is running
  Time::SetScale(1.0f);
  StepSeconds(0.3f, kFrame);
  // The handle went across once; the colour follows the first change, the control the second.
  EXPECT_FLOAT_EQ(handle->anchoredPosition.x, 30.0f);
  // The change to off was not queued: the slide ended with the look of "on" while the toggle
  // itself reads off.
  EXPECT_EQ(image->color, kGreen);
  EXPECT_FALSE(toggle->isOn);
}

TEST_F(SwitchToggleTest, RealTimeSwitchesSlideWhileTheGameStandsStill) {
  Run();
  // The third argument puts the slide on unscaled time, the one difference from the frozen case
  // above.
  MakeSwitch(-30.0f, false, true);
  Time::SetScale(0.0f);
  Step(kFrame);
  toggle->SetIsOn(true);
  StepSeconds(0.3f, kFrame);
  EXPECT_FLOAT_EQ(handle->anchoredPosition.x, 30.0f);
  EXPECT_EQ(image->color, kGreen);
}

TEST_F(SwitchToggleTest, VibrationFlagFlipsAndComesBack) {
  Run();
  HapticController& haptics =
      ActiveScene().CreateObject("Haptics").AddComponent<HapticController>();
  EXPECT_TRUE(haptics.IsEnable);
  haptics.ToggleVibrations();
  EXPECT_FALSE(haptics.IsEnable);
  haptics.ToggleVibrations();
  EXPECT_TRUE(haptics.IsEnable);
}

TEST_F(SwitchToggleTest, SettingsPanelSwitchesAndTheirChoicesOutliveARetry) {
  Run();
  // Muting is global state that outlives a level, so the test needs to start from sound on and
  // restores it at the end.
  ASSERT_FALSE(Audio::IsMuted());
  SceneObject& gear = Widget("UI", "UI Canvas/In Game Panel/Gear Button");
  Click(gear);
  ASSERT_TRUE(SettingsMenu::instance->IsOpen());
  EXPECT_EQ(Time::Scale(), 0.0f);
  SceneObject& sound = Widget("Settings Panel", "Panel/Window/Sound Switch");
  SceneObject& vibration = Widget("Settings Panel", "Panel/Window/Vibration Switch");
  SceneObject& soundHandle = Widget("Settings Panel", "Panel/Window/Sound Switch/Handle");
  // The open panel holds the game's scale at 0, so this slide completes only because the panel's
  // switches run on real time.
  StepSeconds(0.3f, kFrame);
  // Both switches start on: their handles slid across when the panel first opened.
  EXPECT_FLOAT_EQ(soundHandle.GetComponent<UiRect>()->anchoredPosition.x, 50.0f);

  Click(sound);
  // The sound goes off with the click itself; the handle needs the following 0.3 s to get from 50
  // to -50.
  EXPECT_TRUE(Audio::IsMuted());
  StepSeconds(0.3f, kFrame);
  EXPECT_FLOAT_EQ(soundHandle.GetComponent<UiRect>()->anchoredPosition.x, -50.0f);
  Click(vibration);
  EXPECT_FALSE(vibration.GetComponent<HapticController>()->IsEnable);
  // Lets the vibration switch finish its slide, since a change during a slide is dropped.
  StepSeconds(0.3f, kFrame);
  Click(sound);
  EXPECT_FALSE(Audio::IsMuted());

  Click(Widget("Settings Panel", "Panel/Window/Close Button"));
  EXPECT_FALSE(SettingsMenu::instance->IsOpen());
  EXPECT_EQ(Time::Scale(), 1.0f);

  // Muted and vibration off, then a retry: the new switches show both off, the same way.
  Audio::SetMuted(true);
  // Loading replaces the scene, so the widgets are looked up by path again below; the references
  // taken above belong to the old one.
  LoadLevel();
  SettingsMenu::instance->Open();
  StepSeconds(0.3f, kFrame);
  for (const char* name : {"Sound Switch", "Vibration Switch"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string("Panel/Window/") + name;
    EXPECT_FALSE(Widget("Settings Panel", path).GetComponent<Toggle>()->isOn);
    // At -50 the handle rests on the "off" side, so the new switch agrees with its toggle.
    EXPECT_FLOAT_EQ(
        Widget("Settings Panel", path + "/Handle").GetComponent<UiRect>()->anchoredPosition.x,
        -50.0f);
  }
  // Vibration was switched off by the click before the retry and never set again, so the new
  // controller must have taken over that choice.
  EXPECT_FALSE(Widget("Settings Panel", "Panel/Window/Vibration Switch")
                   .GetComponent<HapticController>()
                   ->IsEnable);
  Audio::SetMuted(false);
}

}  // namespace
}  // namespace duckrail
