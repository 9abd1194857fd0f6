// The input source of windowed runs: SDL's event queue turned into the engine's raw events.
//
//  - The left mouse button is the mouse pointer (and, through the input state, the primary
//    pointer when no finger is down and a simulated finger for gestures).
//  - Touch fingers become touches with their own ids (small numbers from 0, reused after a
//    finger lifts), their positions in drawable pixels.
//  - SDL makes mouse events out of touches (their `which` is SDL_TOUCH_MOUSEID) and, when
//    asked to, touch events out of the mouse (their touch id is SDL_MOUSE_TOUCHID). Both kinds
//    are dropped here: each finger and the mouse count once.
//  - Key presses (without auto-repeat) are key events with SDL's key codes; the right mouse
//    button is a key too (keys::kRightMouse), never the pointer.
//  - Losing the window focus (a hidden window, the app going to the background) calls
//    Engine::SendAppPause(true) once and cancels the fingers that are down; regaining it calls
//    SendAppPause(false). A quit request asks the engine to quit.
// Positions are converted from window points to drawable pixels, y up from the bottom, and
// taken from the screen's own corner (Screen::Origin) when the window is letterboxed.
// This source pumps SDL's whole queue; other events go to an optional handler.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "engine/input/input.h"

union SDL_Event;

namespace duckrail {

/// Feeds the input state from SDL's events.
class SdlInputSource final : public InputSource {
 public:
  /// Starts SDL's event subsystem (the window is the renderer's).
  SdlInputSource();
  ~SdlInputSource() override;
  SdlInputSource(const SdlInputSource&) = delete;
  SdlInputSource& operator=(const SdlInputSource&) = delete;

  /// Drains SDL's queue into `events`.
  void Poll(std::vector<InputEvent>& events) override;
  /// Turns one SDL event into raw events (and app-pause or quit calls).
  void Translate(const SDL_Event& event, std::vector<InputEvent>& events);
  /// Receives the events this source does not use (window resizes, text input...).
  void SetOtherEventHandler(std::function<void(const SDL_Event&)> handler) {
    otherEvents_ = std::move(handler);
  }
  /// True while the app has lost the focus.
  bool AppPaused() const { return paused_; }

 private:
  int FingerIndex(std::int64_t touchId, std::int64_t fingerId, bool create);
  void SetPaused(bool paused, std::vector<InputEvent>& events);

  std::map<std::pair<std::int64_t, std::int64_t>, int> fingers_;
  std::map<int, glm::vec2> fingerPositions_;
  std::function<void(const SDL_Event&)> otherEvents_;
  bool paused_ = false;
  bool started_ = false;
};

}  // namespace duckrail
