/*
 * Drains SDL's event queue and rewrites it as the engine's raw input events. Poll feeds each SDL
 * event to Translate, which converts positions to screen pixels, gives fingers small ids through
 * FingerIndex, and hands focus changes to SetPaused. fingers_ and fingerPositions_ change
 * together, so that a pause can cancel each finger that is down. Pause and quit go straight to the
 * current engine while the queue is still being drained.
 */
#include "engine/input/sdl_input_source.h"

#include "engine/media/sdl_library.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/screen.h"

namespace duckrail {
namespace {

// The defaults leave coordinates unscaled, which suits the fallback when no window is found.
struct WindowScale {
  glm::vec2 pointsToPixels{1.0f};
  glm::vec2 pixels{0.0f};
};

// How window points map to drawable pixels for the window with this id (the screen size when
// there is no such window).
WindowScale ScaleOf(std::uint32_t windowId) {
  WindowScale s;
  s.pixels = {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
  if (SDL_Window* window = windowId ? Sdl().SDL_GetWindowFromID(windowId) : nullptr) {
    int w = 0;
    int h = 0;
    int pw = 0;
    int ph = 0;
    Sdl().SDL_GetWindowSize(window, &w, &h);
    Sdl().SDL_GetWindowSizeInPixels(window, &pw, &ph);
    // A size of zero would divide by zero below, so the screen-size fallback stays in that case.
    if (w > 0 && h > 0 && pw > 0 && ph > 0) {
      s.pixels = {static_cast<float>(pw), static_cast<float>(ph)};
      // An 800x600 window with 1600x1200 drawable pixels gives a factor of (2, 2).
      s.pointsToPixels = s.pixels / glm::vec2(static_cast<float>(w), static_cast<float>(h));
    }
  }
  return s;
}

// A window position (pixels, y up) on the screen, which a letterboxed window shows in part.
glm::vec2 OnScreen(glm::vec2 window) {
  // With the origin at (100, 0), window pixel x 150 becomes screen x 50; positions left of or
  // below the origin come out negative.
  return window - glm::vec2(Screen::Origin());
}

// Scales first and flips second, because the flip uses the height in pixels. At a factor of 2 and
// 1200 pixels of height, a mouse y of 100 points becomes 200 pixels from the top, or 1000 from the
// bottom.
glm::vec2 MousePixels(std::uint32_t windowId, int x, int y) {
  const WindowScale s = ScaleOf(windowId);
  const glm::vec2 p = glm::vec2(static_cast<float>(x), static_cast<float>(y)) * s.pointsToPixels;
  return OnScreen({p.x, s.pixels.y - p.y});
}

}  // namespace

SdlInputSource::SdlInputSource() {
  std::string error;
  if (!LoadSdl(error)) {
    Log::Error("input: {}", error);
    // started_ stays false, so Poll delivers nothing and the destructor leaves SDL alone.
    return;
  }
  started_ = Sdl().SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
  if (!started_) Log::Error("input: SDL events failed to start: {}", Sdl().SDL_GetError());
}

SdlInputSource::~SdlInputSource() {
  // SDL counts subsystem starts, so only a start that succeeded may be paired with a quit.
  if (started_) Sdl().SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

void SdlInputSource::Poll(std::vector<InputEvent>& events) {
  if (!started_) return;
  SDL_Event event;
  while (Sdl().SDL_PollEvent(&event) != 0) Translate(event, events);
}

int SdlInputSource::FingerIndex(std::int64_t touchId, std::int64_t fingerId, bool create) {
  const auto key = std::make_pair(touchId, fingerId);
  if (auto it = fingers_.find(key); it != fingers_.end()) return it->second;
  // Only a finger-down may create an id; motion or lift of an unknown finger gets -1 and is
  // dropped by the caller.
  if (!create) return -1;
  // The smallest id no finger holds now.
  int index = 0;
  // With ids 0 and 2 in use this stops at 1. Ids stay unique among the fingers that are down.
  while (std::any_of(fingers_.begin(), fingers_.end(),
                     [&](const auto& f) { return f.second == index; })) {
    ++index;
  }
  fingers_[key] = index;
  return index;
}

void SdlInputSource::SetPaused(bool paused, std::vector<InputEvent>& events) {
  // Losing focus and being hidden can both be reported for one switch away; only the first has an
  // effect.
  if (paused == paused_) return;
  paused_ = paused;
  if (paused) {
    // Fingers that were down when the app left will never lift here.
    for (const auto& [key, index] : fingers_) {
      // The last recorded position is always there, since a finger-down writes both maps.
      events.push_back({InputEvent::Kind::TouchCancel, index, fingerPositions_[index]});
    }
    // Once forgotten, these fingers produce no more events until they go down again.
    fingers_.clear();
    fingerPositions_.clear();
  }
  // Called from within Poll, so the engine hears of the pause before the input state has applied
  // the cancels queued above.
  if (Engine* engine = Engine::CurrentOrNull()) engine->SendAppPause(paused);
}

void SdlInputSource::Translate(const SDL_Event& e, std::vector<InputEvent>& events) {
  using Kind = InputEvent::Kind;
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID) return;
      if (e.button.button == SDL_BUTTON_RIGHT) {
        // The right button reads as a key (keys::kRightMouse), not as a pointer.
        events.push_back(
            {e.type == SDL_MOUSEBUTTONDOWN ? Kind::KeyDown : Kind::KeyUp, keys::kRightMouse, {}});
        return;
      }
      // Buttons other than left and right are dropped and do not reach the other-event handler.
      if (e.button.button != SDL_BUTTON_LEFT) return;
      events.push_back({e.type == SDL_MOUSEBUTTONDOWN ? Kind::MouseDown : Kind::MouseUp, 0,
                        MousePixels(e.button.windowID, e.button.x, e.button.y)});
      return;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;
      events.push_back(
          {Kind::MouseMove, 0, MousePixels(e.motion.windowID, e.motion.x, e.motion.y)});
      return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return;
      // Only the pixel size is needed here: on a 1600x1200 window a finger at (0.25, 0.25) lands
      // at x 400 and y 900 before the origin is subtracted.
      const WindowScale s = ScaleOf(e.tfinger.windowID);
      // Finger coordinates are fractions of the window, y down.
      const glm::vec2 p = OnScreen({e.tfinger.x * s.pixels.x, (1.0f - e.tfinger.y) * s.pixels.y});
      const int index =
          FingerIndex(e.tfinger.touchId, e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
      if (index < 0) return;  // a finger that went down before a focus loss
      if (e.type == SDL_FINGERDOWN) {
        events.push_back({Kind::TouchDown, index, p});
        fingerPositions_[index] = p;
      } else if (e.type == SDL_FINGERMOTION) {
        events.push_back({Kind::TouchMove, index, p});
        fingerPositions_[index] = p;
      } else {
        events.push_back({Kind::TouchUp, index, p});
        // Frees the id at once, so another finger may take it within the same poll; InputState
        // tells the two apart by their down numbers.
        fingers_.erase({e.tfinger.touchId, e.tfinger.fingerId});
        fingerPositions_.erase(index);
      }
      return;
    }
    case SDL_KEYDOWN:
      if (e.key.repeat == 0) events.push_back({Kind::KeyDown, e.key.keysym.sym, {}});
      return;
    case SDL_KEYUP:
      // Sent even if no key-down came first; InputState ignores the release of a key that is not
      // held.
      events.push_back({Kind::KeyUp, e.key.keysym.sym, {}});
      return;
    case SDL_WINDOWEVENT:
      // A hidden window (a page in a tab the player left) is a lost focus too.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
          e.window.event == SDL_WINDOWEVENT_HIDDEN) {
        SetPaused(true, events);
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        SetPaused(false, events);
      } else if (otherEvents_) {
        // Focus and hidden events are used up above, so the handler sees only the remaining window
        // events.
        otherEvents_(e);
      }
      return;
    case SDL_APP_WILLENTERBACKGROUND:
      SetPaused(true, events);
      return;
    case SDL_APP_DIDENTERFOREGROUND:
      SetPaused(false, events);
      return;
    case SDL_QUIT:
      if (Engine* engine = Engine::CurrentOrNull()) engine->RequestQuit();
      return;
    default:
      if (otherEvents_) otherEvents_(e);
      return;
  }
}

}  // namespace duckrail
