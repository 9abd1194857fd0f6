#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/screen.h"
#include "engine/input/input.h"
#include "engine/input/sdl_input_source.h"

namespace duckrail {
namespace {

class PauseRecorder : public Behaviour {
 public:
  void OnAppPause(bool paused) override { calls.push_back(paused); }
  std::vector<bool> calls;
};

SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.which = which;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID touch = 7) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = touch;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event Window(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

class SdlInput : public ::testing::Test {
 protected:
  SdlInput() {
    Screen::SetSize(540, 960);
    auto source = std::make_unique<SdlInputSource>();
    sdl = source.get();
    input = &InstallInput(engine, std::move(source));
  }
  // Pushes events through SDL's own queue and runs a frame.
  void Frame(std::initializer_list<SDL_Event> list) {
    for (SDL_Event e : list) SDL_PushEvent(&e);
    engine.Step(1.0f / 60.0f);
  }

  Engine engine;
  SdlInputSource* sdl = nullptr;
  InputModule* input = nullptr;
};

TEST_F(SdlInput, MouseIsThePrimaryPointerWithYUp) {
  Frame({Mouse(SDL_MOUSEBUTTONDOWN, 100, 160)});
  EXPECT_TRUE(input->State().primaryDown);
  EXPECT_EQ(input->State().primaryPosition, glm::vec2(100, 800));
  ASSERT_EQ(input->State().fingers.size(), 1u);  // the held button is a simulated finger
  EXPECT_TRUE(input->State().fingers[0].isMouse);
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 130;
  move.motion.y = 150;
  Frame({move});
  EXPECT_EQ(input->State().fingers[0].screenDelta, glm::vec2(30, 10));
  Frame({Mouse(SDL_MOUSEBUTTONUP, 130, 150)});
  EXPECT_TRUE(input->State().primaryUp);
}

TEST_F(SdlInput, TouchesCountOnceThoughSdlAlsoReportsThemAsMouse) {
  // SDL sends a finger and, for the same touch, a mouse event marked SDL_TOUCH_MOUSEID.
  Frame({Finger(SDL_FINGERDOWN, 1001, 0.5f, 0.25f),
         Mouse(SDL_MOUSEBUTTONDOWN, 270, 240, SDL_TOUCH_MOUSEID)});
  const InputState& s = input->State();
  ASSERT_EQ(s.touches.size(), 1u);
  EXPECT_EQ(s.touches[0].fingerId, 0);
  EXPECT_EQ(s.touches[0].phase, TouchPhase::Began);
  EXPECT_EQ(s.touches[0].position, glm::vec2(270, 720));
  EXPECT_EQ(s.fingers.size(), 1u);  // no simulated mouse finger beside it
  EXPECT_TRUE(s.primaryDown);

  // A second finger gets the next id; movement shows as a delta.
  Frame({Finger(SDL_FINGERDOWN, 2002, 0.1f, 0.5f), Finger(SDL_FINGERMOTION, 1001, 0.6f, 0.25f)});
  ASSERT_EQ(s.touches.size(), 2u);
  EXPECT_EQ(s.touches[0].phase, TouchPhase::Moved);
  EXPECT_NEAR(s.touches[0].deltaPosition.x, 54.0f, 1e-3f);
  EXPECT_EQ(s.touches[1].fingerId, 1);

  // Touch events that SDL makes out of the mouse are dropped too.
  Frame({Finger(SDL_FINGERDOWN, 1, 0.9f, 0.9f, SDL_MOUSE_TOUCHID)});
  EXPECT_EQ(s.touches.size(), 2u);

  Frame({Finger(SDL_FINGERUP, 1001, 0.6f, 0.25f)});
  EXPECT_EQ(s.touches[0].phase, TouchPhase::Ended);
  Frame({Finger(SDL_FINGERDOWN, 3003, 0.3f, 0.3f)});  // the freed id is used again
  ASSERT_EQ(s.touches.size(), 2u);
  EXPECT_EQ(s.touches[1].fingerId, 0);
}

TEST_F(SdlInput, KeysPressOnceWithoutRepeats) {
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.keysym.sym = SDLK_SPACE;
  SDL_Event repeat = down;
  repeat.key.repeat = 1;
  Frame({down});
  EXPECT_TRUE(Input::GetKeyDown(keys::kSpace));
  Frame({repeat});
  EXPECT_FALSE(Input::GetKeyDown(keys::kSpace));
  EXPECT_TRUE(Input::GetKey(keys::kSpace));
}

TEST_F(SdlInput, ALetterboxedScreenSeesPositionsFromItsOwnCorner) {
  // The picture starts 200 pixels into the window: a press there is at the screen's x = 0.
  Screen::SetOrigin(200, 0);
  Frame({Mouse(SDL_MOUSEBUTTONDOWN, 210, 160)});
  Screen::SetOrigin(0, 0);
  EXPECT_EQ(input->State().primaryPosition, glm::vec2(10, 800));
}

TEST_F(SdlInput, TheRightMouseButtonIsAKeyNotThePointer) {
  SDL_Event right = Mouse(SDL_MOUSEBUTTONDOWN, 100, 100);
  right.button.button = SDL_BUTTON_RIGHT;
  Frame({right});
  EXPECT_TRUE(Input::GetKeyDown(keys::kRightMouse));
  EXPECT_FALSE(input->State().primaryDown);
  EXPECT_TRUE(input->State().fingers.empty());
  right.type = SDL_MOUSEBUTTONUP;
  Frame({right});
  EXPECT_TRUE(Input::GetKeyUp(keys::kRightMouse));
}

TEST_F(SdlInput, FocusLossAndReturnReachOnAppPause) {
  PauseRecorder& recorder = CreateObject("Services").AddComponent<PauseRecorder>();
  Frame({Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f)});
  Frame({Window(SDL_WINDOWEVENT_FOCUS_LOST), Window(SDL_WINDOWEVENT_FOCUS_LOST)});
  EXPECT_EQ(recorder.calls, std::vector<bool>{true});
  EXPECT_TRUE(sdl->AppPaused());
  // The finger that was down is cancelled; its late lift changes nothing.
  ASSERT_EQ(input->State().touches.size(), 1u);
  EXPECT_EQ(input->State().touches[0].phase, TouchPhase::Canceled);
  Frame({Window(SDL_WINDOWEVENT_FOCUS_GAINED), Finger(SDL_FINGERUP, 5, 0.5f, 0.5f)});
  EXPECT_EQ(recorder.calls, (std::vector<bool>{true, false}));
  EXPECT_TRUE(input->State().touches.empty());

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Frame({quit});
  EXPECT_TRUE(engine.QuitRequested());
}

}  // namespace
}  // namespace duckrail
