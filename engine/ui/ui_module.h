// The UI module: finds the canvases of the active scene, routes pointer presses to their
// widgets and paints them over the 3D view through the renderer's overlay painters.
//
// Routing runs in the input phase, right after the input module has sampled the frame: every
// touch that begins or ends (or, without touches, the primary pointer) is a pointer down or up.
// A down goes to the topmost shown Graphic with `raycastTarget` under the pointer (canvases in
// sort order, then hierarchy order: later is on top) and from there to the nearest object, the
// hit one or an ancestor, that has enabled PointerHandler components. The up goes to the same
// handlers; when the pointer is still over them, a click follows. Nothing is taken away from
// the input state: a press on a button is still a press of the primary pointer.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/ui/ui_paint.h"
#include "engine/ui/ui_rect.h"

namespace duckrail {

class Graphic;
class SceneObject;
class UiDrawList;

/// The engine-wide UI service.
class UiModule final : public EngineModule {
 public:
  explicit UiModule(Engine& engine);
  ~UiModule() override;
  UiModule(const UiModule&) = delete;
  UiModule& operator=(const UiModule&) = delete;

  /// Input phase: routes the frame's pointer presses; also joins a renderer installed later.
  void RunPhase(FramePhase phase, float dt) override;
  /// Forgets the pointers of the old scene.
  void SceneLoaded(Scene& scene) override;

  /// Routes a pointer going down (for tests and sources that bypass the input module).
  void PointerDown(int pointerId, glm::vec2 screenPoint);
  /// Routes a pointer going up; a cancelled pointer clicks nothing.
  void PointerUp(int pointerId, glm::vec2 screenPoint, bool canceled = false);
  /// A held pointer at `screenPoint`: its pressed object hears a drag when it moved.
  void PointerMove(int pointerId, glm::vec2 screenPoint);

  /// The topmost shown graphic with raycastTarget under a screen point, or null.
  Graphic* Raycast(glm::vec2 screenPoint) const;
  /// Calls `fn` for every shown graphic of the active scene, in drawing order, with its frame.
  void ForEachGraphic(const std::function<void(const Graphic&, const RectFrame&)>& fn) const;
  /// Paints every canvas of the active scene, in drawing order.
  void Paint(UiPainter& painter) const;
  /// Paints into the renderer's list (textures made and freed as bitmaps come and go).
  void PaintInto(UiDrawList& list);
  /// Starts painting through the current engine's renderer, if one is installed (once).
  void AttachToRenderer();
  /// True when the last pointer that went down landed on a widget.
  bool LastPressHitWidget() const { return lastPressHit_; }

 private:
  struct Pointer {
    Ref<SceneObject> hit;
    Ref<SceneObject> handlerObject;
    glm::vec2 pressPosition{0.0f};
    glm::vec2 lastPosition{0.0f};
  };
  struct Textures;
  void RouteInput();

  Engine* engine_;
  std::map<int, Pointer> pointers_;
  bool lastPressHit_ = false;
  bool joinedRenderer_ = false;
  std::shared_ptr<Textures> textures_;
};

/// Adds the UI module to the engine (after the input module, so that it sees each frame's
/// presses); it paints through the renderer when one is installed.
UiModule& InstallUi(Engine& engine);

/// The UI of the current engine.
class Ui {
 public:
  /// The current engine's UI module, or null.
  static UiModule* Module();
  /// The topmost widget taking pointers under a screen point, or null.
  static Graphic* Raycast(glm::vec2 screenPoint);
  /// True when a widget taking pointers lies under the screen point.
  static bool IsPointerOverWidget(glm::vec2 screenPoint) { return Raycast(screenPoint) != nullptr; }
};

}  // namespace duckrail
