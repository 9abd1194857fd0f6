// Player input as the game reads it each frame: the primary pointer (first touch or the left
// mouse button), the touches, the keys, and the gesture event raised once per frame while a
// finger (or the held mouse button, as a simulated finger) is down.
//
// Sources (SDL events, or a script for tests, autoplay and replays) only push raw events; the
// input module turns them into the same per-frame state whichever source fed them.
// Screen positions are pixels with x to the right and y up from the bottom-left corner.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/engine.h"
#include "engine/core/screen.h"

namespace duckrail {

/// Key codes (SDL's values, so the SDL source passes them through).
namespace keys {
inline constexpr int kReturn = '\r';
inline constexpr int kEscape = 27;
inline constexpr int kSpace = ' ';
inline constexpr int kRight = 0x4000004F;
inline constexpr int kLeft = 0x40000050;
inline constexpr int kDown = 0x40000051;
inline constexpr int kUp = 0x40000052;
inline constexpr int kF11 = 0x40000044;
inline constexpr int kLeftAlt = 0x400000E2;
inline constexpr int kRightAlt = 0x400000E6;
/// The right mouse button, which reads as a key (a code no SDL key uses).
inline constexpr int kRightMouse = 0x7FFF0003;
/// Letters and digits are their lower-case ASCII codes ('a', '1').
}  // namespace keys

/// The phase of a touch in this frame.
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// One finger on the screen this frame.
struct Touch {
  int fingerId = 0;
  glm::vec2 position{0.0f};
  /// Movement since the previous frame, in pixels.
  glm::vec2 deltaPosition{0.0f};
  TouchPhase phase = TouchPhase::Began;
};

/// One finger of the gesture event (a touch, or the mouse as a simulated finger).
struct GestureFinger {
  int index = 0;
  glm::vec2 screenPosition{0.0f};
  /// Movement since the previous frame, in pixels.
  glm::vec2 screenDelta{0.0f};
  bool isMouse = false;
};

/// A raw event from a source.
struct InputEvent {
  enum class Kind {
    MouseDown,
    MouseUp,
    MouseMove,
    TouchDown,
    TouchMove,
    TouchUp,
    TouchCancel,
    KeyDown,
    KeyUp
  };
  Kind kind = Kind::MouseMove;
  /// Finger id for touches, key code for keys.
  int id = 0;
  glm::vec2 position{0.0f};
};

/// Something that delivers raw events at the start of each frame.
class InputSource {
 public:
  virtual ~InputSource() = default;
  /// Appends the events that happened since the previous frame.
  virtual void Poll(std::vector<InputEvent>& events) = 0;
};

/// A source driven by a script: events queued for the next frame, or for a given frame.
class ScriptedInputSource final : public InputSource {
 public:
  void Poll(std::vector<InputEvent>& events) override;

  /// Queues an event for the next frame.
  void Push(const InputEvent& event) { queued_.push_back(event); }
  /// Queues an event for the frame with this number (Time::FrameCount()).
  void PushAt(std::int64_t frame, const InputEvent& event) { timed_[frame].push_back(event); }

  void MouseDown(glm::vec2 p) { Push({InputEvent::Kind::MouseDown, 0, p}); }
  void MouseMove(glm::vec2 p) { Push({InputEvent::Kind::MouseMove, 0, p}); }
  void MouseUp(glm::vec2 p) { Push({InputEvent::Kind::MouseUp, 0, p}); }
  void TouchDown(int id, glm::vec2 p) { Push({InputEvent::Kind::TouchDown, id, p}); }
  void TouchMove(int id, glm::vec2 p) { Push({InputEvent::Kind::TouchMove, id, p}); }
  void TouchUp(int id, glm::vec2 p) { Push({InputEvent::Kind::TouchUp, id, p}); }
  void KeyDown(int key) { Push({InputEvent::Kind::KeyDown, key, {}}); }
  void KeyUp(int key) { Push({InputEvent::Kind::KeyUp, key, {}}); }
  bool Empty() const { return queued_.empty() && timed_.empty(); }

 private:
  std::vector<InputEvent> queued_;
  std::map<std::int64_t, std::vector<InputEvent>> timed_;
};

/// The per-frame input state, built from raw events.
class InputState {
 public:
  /// Applies the events of a new frame.
  void BeginFrame(const std::vector<InputEvent>& events);

  bool primaryDown = false;
  bool primaryUp = false;
  bool primaryHeld = false;
  glm::vec2 primaryPosition{0.0f};
  std::vector<Touch> touches;
  std::vector<GestureFinger> fingers;
  std::set<int> keysHeld;
  std::set<int> keysDown;
  std::set<int> keysUp;

 private:
  struct Finger {
    glm::vec2 position{0.0f};
    glm::vec2 last{0.0f};
    bool began = false;
    bool ended = false;
    bool canceled = false;
    std::uint64_t down = 0;  // when it went down, counted over the run
  };
  // A finger's place in the order they went down; stale once its finger is gone or went down
  // again (then its `down` no longer matches), dropped at the next frame.
  struct OrderEntry {
    int id = 0;
    std::uint64_t down = 0;
  };
  bool Current(const OrderEntry& entry) const;
  /// Whether the left mouse button went down or up during this frame's events.
  struct MouseEdges {
    bool wentDown = false;
    bool wentUp = false;
  };
  // The steps of BeginFrame, in order.
  void ForgetEndedTouches();
  void Apply(const InputEvent& e, MouseEdges& mouse);
  void TouchDown(int id, glm::vec2 position);
  void ListTouches();
  void PickPrimaryPointer(const MouseEdges& mouse);

  std::map<int, Finger> live_;     // touch fingers by id, in id order
  std::vector<OrderEntry> order_;  // touches in the order they went down
  std::uint64_t nextDown_ = 0;
  bool mouseHeld_ = false;
  glm::vec2 mousePosition_{0.0f};
  glm::vec2 mouseLast_{0.0f};
  int primaryTouch_ = -1;
};

/// Called once per frame with the fingers that are down.
using GestureHandler = std::function<void(const std::vector<GestureFinger>&)>;

/// The engine module that samples the source at the start of each frame.
class InputModule final : public EngineModule {
 public:
  explicit InputModule(std::unique_ptr<InputSource> source);
  ~InputModule() override;
  void RunPhase(FramePhase phase, float dt) override;

  InputState& State() { return state_; }
  InputSource& Source() { return *source_; }
  /// The scripted source, or null when another source feeds the module.
  ScriptedInputSource* Scripted() { return dynamic_cast<ScriptedInputSource*>(source_.get()); }

  int Subscribe(GestureHandler handler);
  void Unsubscribe(int token);

 private:
  std::unique_ptr<InputSource> source_;
  InputState state_;
  std::vector<InputEvent> events_;
  std::map<int, GestureHandler> handlers_;
  int nextToken_ = 1;
};

/// Installs the input module with this source; returns it.
InputModule& InstallInput(Engine& engine, std::unique_ptr<InputSource> source);

/// The game's view of the current frame's input.
class Input {
 public:
  /// The primary pointer went down this frame.
  static bool PrimaryPressed();
  /// The primary pointer went up this frame.
  static bool PrimaryReleased();
  /// The primary pointer is down (pressed this frame or earlier, not yet released).
  static bool PrimaryHeld();
  /// The primary pointer's position.
  static glm::vec2 PointerPosition();
  static int TouchCount();
  /// The touch at `index` (0 <= index < TouchCount()).
  static const Touch& GetTouch(int index);
  static bool GetKeyDown(int key);
  static bool GetKey(int key);
  static bool GetKeyUp(int key);
  /// True when an input module is installed.
  static bool Available();
};

/// The per-frame gesture event.
class Gestures {
 public:
  /// Subscribes; returns a token for Unsubscribe (0 when no input module is installed).
  static int Subscribe(GestureHandler handler);
  static void Unsubscribe(int token);
};

}  // namespace duckrail
