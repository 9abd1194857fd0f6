/*
 * Turns a frame's raw events into the input state the game reads, then raises the gesture event.
 * In the Input phase the module polls its source, lets InputState fold the events into edges, held
 * flags and touch phases, and calls the gesture handlers if a finger is down. The static Input and
 * Gestures calls reach the same state through a per-run slot that holds the installed module, and
 * answer false, zero or nothing when it is empty.
 */
#include "engine/input/input.h"

#include <algorithm>

#include "engine/core/assert.h"
#include "engine/core/run_state.h"
#include "engine/core/time.h"

namespace duckrail {
namespace {

// The run's input module.
struct CurrentInput {
  InputModule* module = nullptr;
};

InputModule*& Installed() {
  return RunState::Current().Get<CurrentInput>().module;
}

}  // namespace

void ScriptedInputSource::Poll(std::vector<InputEvent>& events) {
  events.insert(events.end(), queued_.begin(), queued_.end());
  queued_.clear();
  const std::int64_t frame = Time::FrameCount();
  // Frames already passed count too: an event set for frame 3 is still delivered if the first poll
  // comes at frame 5, in frame order and after the untimed events.
  while (!timed_.empty() && timed_.begin()->first <= frame) {
    auto& list = timed_.begin()->second;
    events.insert(events.end(), list.begin(), list.end());
    timed_.erase(timed_.begin());
  }
}

// The down number tells two uses of one id apart: if finger 4 went down as number 7 and again as
// 9, the entry {4, 7} is stale and {4, 9} is current.
bool InputState::Current(const OrderEntry& entry) const {
  const auto it = live_.find(entry.id);
  return it != live_.end() && it->second.down == entry.down;
}

// The steps depend on their order: old touches are dropped before new events arrive, and the
// pointer is picked from the finished touch list. keysHeld carries over between frames, while
// keysDown and keysUp hold one frame's edges.
void InputState::BeginFrame(const std::vector<InputEvent>& events) {
  ForgetEndedTouches();
  mouseLast_ = mousePosition_;
  MouseEdges mouse;
  keysDown.clear();
  keysUp.clear();
  for (const InputEvent& e : events) Apply(e, mouse);
  ListTouches();
  PickPrimaryPointer(mouse);
  // The held mouse button is a simulated finger for gestures.
  if (mouseHeld_) fingers.push_back({-1, mousePosition_, mousePosition_ - mouseLast_, true});
}

void InputState::ForgetEndedTouches() {
  // Forget what ended last frame, and the order entries of fingers gone or gone down again.
  for (auto it = live_.begin(); it != live_.end();) {
    if (it->second.ended || it->second.canceled) {
      it = live_.erase(it);
    } else {
      it->second.began = false;
      // The next delta is measured from here, so it covers a single frame's movement.
      it->second.last = it->second.position;
      ++it;
    }
  }
  // Runs after the loop above, since Current looks the fingers up in live_.
  std::erase_if(order_, [&](const OrderEntry& entry) { return !Current(entry); });
}

void InputState::Apply(const InputEvent& e, MouseEdges& mouse) {
  using Kind = InputEvent::Kind;
  switch (e.kind) {
    case Kind::MouseDown:
      mousePosition_ = e.position;
      if (!mouseHeld_) {
        mouse.wentDown = true;
        // With the pointer at (10, 10), a press at (50, 50) and a move to (53, 50) in one frame
        // give a gesture delta of (3, 0), not (43, 40).
        mouseLast_ = e.position;  // a fresh press has not moved yet
      }
      mouseHeld_ = true;
      break;
    case Kind::MouseUp:
      mousePosition_ = e.position;
      // A release without a press makes no edge. A press and release within one frame set both
      // edges and leave the button not held.
      if (mouseHeld_) mouse.wentUp = true;
      mouseHeld_ = false;
      break;
    case Kind::MouseMove:
      mousePosition_ = e.position;
      break;
    case Kind::TouchDown:
      TouchDown(e.id, e.position);
      break;
    case Kind::TouchMove:
      if (auto it = live_.find(e.id); it != live_.end()) it->second.position = e.position;
      break;
    case Kind::TouchUp:
      if (auto it = live_.find(e.id); it != live_.end()) {
        it->second.position = e.position;
        // The finger stays in live_ until the next BeginFrame, so its end is reported for one
        // frame.
        it->second.ended = true;
      }
      break;
    case Kind::TouchCancel:
      if (auto it = live_.find(e.id); it != live_.end()) it->second.canceled = true;
      break;
    case Kind::KeyDown:
      // Repeated key-downs of a held key make no new edge. A key tapped within one frame lands in
      // both keysDown and keysUp but not in keysHeld.
      if (!keysHeld.count(e.id)) keysDown.insert(e.id);
      keysHeld.insert(e.id);
      break;
    case Kind::KeyUp:
      if (keysHeld.count(e.id)) keysUp.insert(e.id);
      keysHeld.erase(e.id);
      break;
  }
}

void InputState::TouchDown(int id, glm::vec2 position) {
  auto it = live_.find(id);
  // A second down for a finger that is still down only moves it; it keeps its place in the order
  // and its began flag.
  if (it != live_.end() && !it->second.ended && !it->second.canceled) {
    it->second.position = position;
    return;
  }
  Finger f;
  f.position = f.last = position;
  f.began = true;
  f.down = nextDown_++;
  live_[id] = f;
  // An earlier entry of a reused id goes stale: its number no longer matches.
  order_.push_back({id, f.down});
}

void InputState::ListTouches() {
  touches.clear();
  fingers.clear();
  for (const OrderEntry& entry : order_) {
    // An id that lifted and went down again during this frame's events has two entries here;
    // skipping the stale one lists the finger once.
    if (!Current(entry)) continue;
    const int id = entry.id;
    const Finger& f = live_.find(id)->second;
    Touch t;
    t.fingerId = id;
    t.position = f.position;
    t.deltaPosition = f.began ? glm::vec2(0.0f) : f.position - f.last;
    // The first match wins: cancel outranks end, end outranks begin, and movement counts only for
    // a finger that was down before this frame.
    if (f.canceled) {
      t.phase = TouchPhase::Canceled;
    } else if (f.ended) {
      t.phase = TouchPhase::Ended;
    } else if (f.began) {
      t.phase = TouchPhase::Began;
    } else {
      t.phase = t.deltaPosition != glm::vec2(0.0f) ? TouchPhase::Moved : TouchPhase::Stationary;
    }
    touches.push_back(t);
    // A lifted finger is still a touch this frame but no longer a gesture finger.
    if (!f.ended && !f.canceled) {
      fingers.push_back({id, f.position, t.deltaPosition, false});
    }
  }
}

void InputState::PickPrimaryPointer(const MouseEdges& mouse) {
  // The primary pointer is the first touch while fingers are down, else the left mouse button.
  if (primaryTouch_ < 0 && !touches.empty()) {
    for (const Touch& t : touches) {
      // Only a touch that begins now can become primary. If fingers 0 and 1 are down and 0 lifts,
      // finger 1 does not take over: from the next frame the mouse is primary until a new touch
      // begins.
      if (t.phase == TouchPhase::Began) {
        primaryTouch_ = t.fingerId;
        break;
      }
    }
  }
  if (primaryTouch_ >= 0) {
    // The search always finds the touch: a primary finger stays listed until the frame it ends or
    // is canceled, and that frame resets primaryTouch_ below. Since -1 means none, touch ids must
    // not be negative.
    auto it = std::find_if(touches.begin(), touches.end(),
                           [&](const Touch& t) { return t.fingerId == primaryTouch_; });
    primaryPosition = it->position;
    primaryDown = it->phase == TouchPhase::Began;
    primaryUp = it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled;
    primaryHeld = !primaryUp;
    if (primaryUp) primaryTouch_ = -1;
  } else {
    primaryPosition = mousePosition_;
    primaryDown = mouse.wentDown;
    primaryUp = mouse.wentUp;
    primaryHeld = mouseHeld_;
  }
}

InputModule::InputModule(std::unique_ptr<InputSource> source) : source_(std::move(source)) {
  DUCKRAIL_ASSERT(source_ != nullptr);
  Installed() = this;
}

InputModule::~InputModule() {
  // A module installed later may hold the slot by now, and it must stay there.
  if (Installed() == this) Installed() = nullptr;
}

void InputModule::RunPhase(FramePhase phase, float) {
  if (phase != FramePhase::Input) return;
  events_.clear();
  source_->Poll(events_);
  state_.BeginFrame(events_);
  // The frame in which the last finger lifts therefore raises no gesture event.
  if (state_.fingers.empty()) return;
  // Handlers may unsubscribe while the event runs.
  const auto handlers = handlers_;
  for (const auto& [token, handler] : handlers) {
    // A handler removed by an earlier one in this loop is skipped, and one added during the loop
    // waits for the next frame's event.
    if (handlers_.count(token)) handler(state_.fingers);
  }
}

int InputModule::Subscribe(GestureHandler handler) {
  // Tokens count up from 1 and are not reused, which leaves 0 free to mean no subscription.
  const int token = nextToken_++;
  handlers_[token] = std::move(handler);
  return token;
}

void InputModule::Unsubscribe(int token) {
  handlers_.erase(token);
}

InputModule& InstallInput(Engine& engine, std::unique_ptr<InputSource> source) {
  auto module = std::make_unique<InputModule>(std::move(source));
  // Taken before the move, which leaves the local pointer null.
  InputModule& ref = *module;
  engine.AddModule(std::move(module));
  return ref;
}

namespace {

const InputState* State() {
  InputModule* input = Installed();
  return input ? &input->State() : nullptr;
}

}  // namespace

bool Input::PrimaryPressed() {
  return State() && State()->primaryDown;
}
bool Input::PrimaryReleased() {
  return State() && State()->primaryUp;
}
bool Input::PrimaryHeld() {
  return State() && State()->primaryHeld;
}
glm::vec2 Input::PointerPosition() {
  return State() ? State()->primaryPosition : glm::vec2(0.0f);
}
int Input::TouchCount() {
  return State() ? static_cast<int>(State()->touches.size()) : 0;
}
const Touch& Input::GetTouch(int index) {
  DUCKRAIL_ASSERT(State() && index >= 0 && index < TouchCount());
  // The reference points into a list that the next BeginFrame rebuilds, so copy the touch to keep
  // it longer.
  return State()->touches[static_cast<std::size_t>(index)];
}
bool Input::GetKeyDown(int key) {
  return State() && State()->keysDown.count(key) > 0;
}
bool Input::GetKey(int key) {
  return State() && State()->keysHeld.count(key) > 0;
}
bool Input::GetKeyUp(int key) {
  return State() && State()->keysUp.count(key) > 0;
}
bool Input::Available() {
  return Installed() != nullptr;
}

int Gestures::Subscribe(GestureHandler handler) {
  InputModule* input = Installed();
  return input ? input->Subscribe(std::move(handler)) : 0;
}
void Gestures::Unsubscribe(int token) {
  // Passing the 0 from a failed Subscribe does nothing, as no handler has that token.
  if (InputModule* input = Installed()) input->Unsubscribe(token);
}

}  // namespace duckrail
