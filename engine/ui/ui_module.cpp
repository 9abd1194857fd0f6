/*
 * Walks the scene's canvases to draw their graphics and to find what lies under a pointer, and
 * sends presses, drags, releases and clicks to the handlers there. Painting and raycasts share one
 * walk in drawing order, so the last graphic hit is the one on top. In the input phase, touches or
 * the primary pointer become calls to PointerDown, PointerMove and PointerUp, linked by a record
 * per pointer id in pointers_. Drawing runs from a callback given to the renderer, which turns
 * painted primitives into textured quads.
 */
#include "engine/ui/ui_module.h"

#include <algorithm>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/render/canvas_draw.h"
#include "engine/render/render_module.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/pointer.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"

namespace duckrail {

// GPU-side copies of the bitmaps drawn: one texture per live bitmap, freed when it is gone.
struct UiModule::Textures {
  struct Entry {
    // Held weakly so that the cache does not keep a bitmap alive; the map key is only an address,
    // so this also tells a new bitmap from an old one.
    std::weak_ptr<const UiBitmap> bitmap;
    TextureId texture = kWhiteTexture;
  };
  std::unordered_map<const UiBitmap*, Entry> entries;

  TextureId For(const UiBitmapRef& bitmap) {
    // Without pixels to upload, the primitive is drawn with kWhiteTexture and nothing is cached.
    if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0) return kWhiteTexture;
    Entry& e = entries[bitmap.get()];
    if (e.texture != kWhiteTexture && e.bitmap.lock() == bitmap) return e.texture;
    // A new bitmap (perhaps at the address of a freed one).
    if (e.texture != kWhiteTexture) DestroyTexture(e.texture);
    e.bitmap = bitmap;
    e.texture = CreateTexture(bitmap->width, bitmap->height, bitmap->rgba.data());
    return e.texture;
  }

  void DropExpired() {
    for (auto it = entries.begin(); it != entries.end();) {
      if (it->second.bitmap.expired()) {
        DestroyTexture(it->second.texture);
        it = entries.erase(it);
      } else {
        ++it;
      }
    }
  }

  ~Textures() {
    for (auto& [key, e] : entries) DestroyTexture(e.texture);
  }
};

namespace {

// The component as a graphic, or null: the rect that every object here has never is one, and
// images and texts need no cast either.
const Graphic* AsGraphic(const Component* c) {
  // Guards the shortcut below: if UiRect became a graphic or could be derived from, skipping it by
  // its type key might hide a graphic, so the build stops instead.
  static_assert(std::is_final_v<UiRect> && !std::is_base_of_v<Graphic, UiRect>);
  if (c->MadeAs() == &kComponentTypeKey<UiRect>) return nullptr;
  if (const auto* image = ComponentCast<UiImage>(c)) return image;
  if (const auto* text = ComponentCast<Text>(c)) return text;
  return ComponentCast<Graphic>(c);
}

// Below the root canvas no rect is a root canvas itself, so frames follow from their parents'.
template <typename Fn>
void Visit(const Transform& t, const RectFrame* parentFrame, bool rootCanvas, Fn& fn) {
  const SceneObject& object = t.Owner();
  // Returning here leaves out the children as well, so an inactive object hides everything below
  // it.
  if (!object.ActiveSelf() || object.IsDestroying()) return;
  RectFrame own;
  // An object without a rect hands its parent's frame on to its children.
  const RectFrame* frame = parentFrame;
  if (const UiRect* rect = object.GetComponent<UiRect>()) {
    own = rootCanvas ? rect->FrameIn(parentFrame) : rect->FrameInParent(parentFrame);
    frame = &own;
  }
  if (frame) {
    for (const auto& c : object.Components()) {
      // Done before the graphics here are tested and the children visited, so an isOn written
      // directly shows in the same walk for a check mark on this object or below it.
      if (auto* toggle = ComponentCast<Toggle>(c.get())) toggle->SyncGraphic();
    }
    for (const auto& c : object.Components()) {
      const Graphic* g = AsGraphic(c.get());
      if (g && g->Enabled() && !g->IsDestroying() && g->IsShown()) fn(*g, *frame);
    }
  }
  // Children come after their parent's own graphics and so are drawn over them.
  for (const Transform* child : t.Children()) Visit(*child, frame, false, fn);
}

// `fn(graphic, frame)` for every shown graphic of the scene's root canvases, in drawing order.
template <typename Fn>
void ForEachShownGraphic(Scene& scene, Fn&& fn) {
  std::vector<Canvas*> canvases;
  for (Canvas* c : scene.Enabled<Canvas>()) {
    if (c->IsRootCanvas()) canvases.push_back(c);
  }
  // Canvases with a higher sortOrder come later, on top; the stable sort keeps those with equal
  // values in the order the scene lists them.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  for (const Canvas* canvas : canvases) {
    if (!canvas->Owner().GetComponent<UiRect>()) continue;
    Visit(canvas->GetTransform(), nullptr, true, fn);
  }
}

// The nearest object, from `hit` up, with enabled pointer handlers.
SceneObject* HandlerObject(SceneObject* hit) {
  // A hit on a label inside a button climbs from the label, which has no handler of its own, to
  // the button's object.
  for (Transform* t = hit ? &hit->GetTransform() : nullptr; t; t = t->Parent()) {
    for (const auto& c : t->Owner().Components()) {
      if (dynamic_cast<PointerHandler*>(c.get()) && c->Enabled() && !c->IsDestroying()) {
        return &t->Owner();
      }
    }
  }
  return nullptr;
}

// Calls `call` on each enabled handler of `object`; handlers may destroy things meanwhile.
template <typename Call>
void ForEachHandler(SceneObject* object, Call call) {
  if (!object) return;
  // The handlers are gathered as references first, since a call may change the object's component
  // list; each is then looked up and tested again just before its turn.
  std::vector<Ref<Component>> handlers;
  for (const auto& c : object->Components()) {
    if (dynamic_cast<PointerHandler*>(c.get())) handlers.emplace_back(c.get());
  }
  for (const Ref<Component>& ref : handlers) {
    Component* c = ref.Get();
    if (!c || !c->Enabled() || c->IsDestroying()) continue;
    call(*dynamic_cast<PointerHandler*>(c));
  }
}

bool AxisAlignedUvs(const UiPrimitive& p) {
  const auto& uv = p.uvs;
  // True when corners 0 and 3 share one u, 1 and 2 the other, 0 and 1 one v, and 2 and 3 the
  // other, so two opposite corners describe the whole area.
  return uv[0].x == uv[3].x && uv[1].x == uv[2].x && uv[0].y == uv[1].y && uv[2].y == uv[3].y;
}

}  // namespace

UiModule::UiModule(Engine& engine) : engine_(&engine), textures_(std::make_shared<Textures>()) {}

UiModule::~UiModule() = default;

void UiModule::RunPhase(FramePhase phase, float) {
  if (phase != FramePhase::Input) return;
  // Tried on each input phase, so a renderer added after this module is still joined.
  AttachToRenderer();
  RouteInput();
}

void UiModule::SceneLoaded(Scene&) {
  // With the records gone, a pointer held across the load causes no drag, release or click in the
  // new scene.
  pointers_.clear();
}

void UiModule::RouteInput() {
  InputModule* input = engine_->GetModule<InputModule>();
  if (!input) return;
  const InputState& s = input->State();
  // While there are touches the primary pointer is not read, so the same contact is not handled
  // twice.
  if (!s.touches.empty()) {
    for (const Touch& t : s.touches) {
      switch (t.phase) {
        case TouchPhase::Began:
          PointerDown(t.fingerId, t.position);
          break;
        case TouchPhase::Ended:
          // A touch that began and ended within one frame still clicks.
          if (!pointers_.count(t.fingerId)) PointerDown(t.fingerId, t.position);
          PointerUp(t.fingerId, t.position);
          break;
        case TouchPhase::Canceled:
          PointerUp(t.fingerId, t.position, true);
          break;
        case TouchPhase::Moved:
          PointerMove(t.fingerId, t.position);
          break;
        case TouchPhase::Stationary:
          break;
      }
    }
    return;
  }
  // The press is handled before the release, so both within one frame still make a click. The id
  // -1 stands for the primary pointer.
  if (s.primaryDown) PointerDown(-1, s.primaryPosition);
  if (!s.primaryDown && !s.primaryUp) PointerMove(-1, s.primaryPosition);
  if (s.primaryUp) PointerUp(-1, s.primaryPosition);
}

void UiModule::PointerDown(int pointerId, glm::vec2 screenPoint) {
  Graphic* hit = Raycast(screenPoint);
  lastPressHit_ = hit != nullptr;
  Pointer pointer;
  pointer.hit = hit ? &hit->Owner() : nullptr;
  pointer.pressPosition = pointer.lastPosition = screenPoint;
  SceneObject* handlerObject = HandlerObject(hit ? &hit->Owner() : nullptr);
  pointer.handlerObject = handlerObject;
  // Stored before the handlers run, and not read again here, so a handler may change pointers_,
  // for example by loading a scene.
  pointers_[pointerId] = pointer;
  PointerEvent event;
  event.pointerId = pointerId;
  event.position = event.pressPosition = screenPoint;
  event.pressHit = event.currentHit = pointer.hit;
  ForEachHandler(handlerObject, [&](PointerHandler& h) { h.OnPointerDown(event); });
}

void UiModule::PointerMove(int pointerId, glm::vec2 screenPoint) {
  auto it = pointers_.find(pointerId);
  // A pointer that is not pressed, or has not moved since the last call, sends no drag.
  if (it == pointers_.end() || it->second.lastPosition == screenPoint) return;
  it->second.lastPosition = screenPoint;
  // Drags go to the object that took the press, even once the pointer has left it; a slider can
  // thus be dragged from outside its rect.
  SceneObject* pressed = it->second.handlerObject.Get();
  if (!pressed) return;
  PointerEvent event;
  event.pointerId = pointerId;
  event.position = screenPoint;
  event.pressPosition = it->second.pressPosition;
  event.pressHit = it->second.hit;
  ForEachHandler(pressed, [&](PointerHandler& h) { h.OnPointerDrag(event); });
}

void UiModule::PointerUp(int pointerId, glm::vec2 screenPoint, bool canceled) {
  auto it = pointers_.find(pointerId);
  if (it == pointers_.end()) return;
  // The record is copied and erased before any handler is called, so handlers are free to change
  // pointers_.
  const Pointer pointer = it->second;
  pointers_.erase(it);
  Graphic* hit = canceled ? nullptr : Raycast(screenPoint);
  PointerEvent event;
  event.pointerId = pointerId;
  event.position = screenPoint;
  event.pressPosition = pointer.pressPosition;
  event.pressHit = pointer.hit;
  event.currentHit = hit ? &hit->Owner() : nullptr;
  SceneObject* pressed = pointer.handlerObject.Get();
  // A canceled pointer also gets this call, which lets a widget clear its pressed state; only the
  // click is withheld.
  ForEachHandler(pressed, [&](PointerHandler& h) { h.OnPointerUp(event); });
  // The reference is read again because a release handler may have destroyed the object.
  if (canceled || !pressed || pointer.handlerObject.Get() != pressed) return;
  // A click compares handler objects and not graphics, so pressing on a button's label and
  // releasing on its background still clicks.
  if (HandlerObject(hit ? &hit->Owner() : nullptr) == pressed) {
    ForEachHandler(pressed, [&](PointerHandler& h) { h.OnPointerClick(event); });
  }
}

void UiModule::ForEachGraphic(
    const std::function<void(const Graphic&, const RectFrame&)>& fn) const {
  ForEachShownGraphic(engine_->ActiveScene(), fn);
}

Graphic* UiModule::Raycast(glm::vec2 screenPoint) const {
  const Graphic* top = nullptr;
  ForEachShownGraphic(engine_->ActiveScene(), [&](const Graphic& g, const RectFrame& frame) {
    // Later graphics are drawn over earlier ones, so each hit replaces the one before.
    if (g.raycastTarget && g.HitTest(screenPoint, frame)) top = &g;
  });
  return const_cast<Graphic*>(top);
}

void UiModule::Paint(UiPainter& painter) const {
  ForEachShownGraphic(engine_->ActiveScene(),
                      [&](const Graphic& g, const RectFrame& frame) { g.Paint(painter, frame); });
}

void UiModule::PaintInto(UiDrawList& list) {
  UiPainter painter;
  Paint(painter);
  for (const UiPrimitive& p : painter.Primitives()) {
    const TextureId texture = textures_->For(p.bitmap);
    if (AxisAlignedUvs(p)) {
      // Corners 3 and 1 are opposite each other, which is enough for the plain rectangle; other
      // uvs need the full quad below.
      list.AddQuad(p.corners, UvRect{p.uvs[3].x, p.uvs[3].y, p.uvs[1].x, p.uvs[1].y}, p.color,
                   texture);
    } else {
      UiQuad quad;
      quad.corners = p.corners;
      quad.uvs = p.uvs;
      quad.color = p.color;
      quad.texture = texture;
      list.AddQuad(quad);
    }
  }
  // Runs on each paint, so the textures of bitmaps that have gone do not pile up.
  textures_->DropExpired();
}

void UiModule::AttachToRenderer() {
  if (joinedRenderer_) return;
  RenderModule* renderer = engine_->GetModule<RenderModule>();
  if (!renderer) return;
  joinedRenderer_ = true;
  // The renderer may outlive this module: the painter only holds a weak link to it.
  std::weak_ptr<Textures> alive = textures_;
  UiModule* self = this;
  renderer->AddOverlayPainter([alive, self](UiDrawList& list, glm::ivec2) {
    if (alive.lock()) self->PaintInto(list);
  });
}

UiModule& InstallUi(Engine& engine) {
  auto module = std::make_unique<UiModule>(engine);
  // Taken before the move empties the pointer; the module itself stays at the same address.
  UiModule& ref = *module;
  engine.AddModule(std::move(module));
  ref.AttachToRenderer();
  return ref;
}

UiModule* Ui::Module() {
  Engine* engine = Engine::CurrentOrNull();
  return engine ? engine->GetModule<UiModule>() : nullptr;
}

Graphic* Ui::Raycast(glm::vec2 screenPoint) {
  // Null when there is no engine or no UI module, in which case nothing is hit.
  UiModule* m = Ui::Module();
  return m ? m->Raycast(screenPoint) : nullptr;
}

}  // namespace duckrail
