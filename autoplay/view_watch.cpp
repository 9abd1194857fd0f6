/*
 * Tests a running game frame by frame against rules about what the player sees and hears, and
 * reports the first broken one as a fault. ViewWatchdog::AfterFrame advances a clock of game time,
 * then checks the main camera's view, the user interface and the sounds; a fault ends the frame's
 * checks. The view goes first because it settles whether the player looks through the hunter's
 * eyes, which the crosshair rule needs. NearSight measures how much near things cover by drawing
 * them on coarse CoverGrids. Timers, earlier counters and unanswered events carry over between
 * frames, so AfterFrame belongs once after each frame.
 */
#include "autoplay/view_watch.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/colliders.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/virtual_camera.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_module.h"
#include "game/boss/boss_controller.h"
#include "game/boss/boss_duck_camera.h"
#include "game/level/game_manager.h"
#include "game/player/first_person_controller.h"
#include "game/postlevel/post_level_field.h"
#include "game/spawning/platform.h"
#include "game/ui/pause_menu.h"
#include "game/ui/ui_manager.h"

namespace duckrail {

namespace {

/// A widget image this opaque and this large is a panel: what lies under it is not read.
constexpr float kPanelAlpha = 0.4f;
constexpr float kPanelShare = 0.2f;
/// A panel this opaque hides what lies under it.
constexpr float kOpaque = 0.9f;
/// The part of the gun's point of fire; at least this share of the view shows the gun.
constexpr const char* kMuzzle = "Muzzle";
constexpr float kLeastGunShare = 0.01f;
/// Texts whose ink boxes overlap by less than this (pixels, on either axis) only touch.
constexpr float kTouching = 2.0f;
/// Sounds that do not tell an event: the press of the shoot button, and the music.
bool TellsAnEvent(const std::string& name) {
  // rfind with position 0 is a prefix test, so each name that begins with "music" is left out.
  return name != "shot" && name.rfind("music", 0) != 0;
}

ScreenBox ViewportBox(const Camera& camera) {
  const PixelRect r = camera.PixelViewport();
  return {{r.x, r.y}, {r.x + r.width, r.y + r.height}};
}

ScreenBox BoxAround(const std::array<glm::vec2, 4>& corners) {
  ScreenBox box{corners[0], corners[0]};
  for (const glm::vec2& c : corners) {
    box.min = glm::min(box.min, c);
    box.max = glm::max(box.max, c);
  }
  return box;
}

// Maps all four corners, because in a turned or mirrored frame any of them can be the outermost.
ScreenBox ToScreen(const RectFrame& frame, const UiBox& local) {
  return BoxAround({UiApply(frame.toScreen, local.min), UiApply(frame.toScreen, local.max),
                    UiApply(frame.toScreen, {local.min.x, local.max.y}),
                    UiApply(frame.toScreen, {local.max.x, local.min.y})});
}

/// The screen box of a text's ink: its laid-out lines.
std::optional<ScreenBox> InkBox(const Text& text, const RectFrame& frame) {
  const TextLayout layout = text.Layout(frame);
  std::optional<ScreenBox> ink;
  for (const TextLine& line : layout.lines) {
    // Lines without characters or width have no ink; counting them would stretch the box. A text
    // made of nothing else gives no box.
    if (line.end <= line.begin || line.width <= 0.0f) continue;
    // y grows upward, so a line's bottom is its top less the line height.
    const UiBox local{{line.topLeft.x, line.topLeft.y - layout.lineHeight},
                      {line.topLeft.x + line.width, line.topLeft.y}};
    const ScreenBox box = ToScreen(frame, local);
    if (!ink) {
      ink = box;
    } else {
      ink->min = glm::min(ink->min, box.min);
      ink->max = glm::max(ink->max, box.max);
    }
  }
  return ink;
}

bool Meet(const ScreenBox& a, const ScreenBox& b, float by) {
  const ScreenBox i = Intersect(a, b);
  return i.max.x - i.min.x > by && i.max.y - i.min.y > by;
}

/// The live hunter in the scene, or null. A level held still (the pause menu, a tip) switches
/// the hunter off for the while: it is still the one the player looks through.
FirstPersonController* LiveHunter() {
  const GameManager* gm = GameManager::instance.Get();
  FirstPersonController* hunter = gm ? gm->personController.Get() : nullptr;
  // A hunter whose object is inactive does not count, even while the level is held still.
  if (!hunter || !hunter->Owner().ActiveInHierarchy()) return nullptr;
  return hunter->Enabled() || GameFreeze::IsFrozen() ? hunter : nullptr;
}

// A transform counts as being under itself.
bool Under(const Transform& t, const Transform& ancestor) {
  return &t == &ancestor || t.IsChildOf(ancestor);
}

// Empty references among the roots are passed over.
bool UnderAny(const Transform& t, const std::vector<Ref<Transform>>& roots) {
  return std::any_of(roots.begin(), roots.end(),
                     [&](const Ref<Transform>& r) { return r && Under(t, *r); });
}

bool Drawn(const MeshRenderer& renderer) {
  return renderer.Enabled() && renderer.Owner().ActiveInHierarchy();
}

/// The deck under a point: its top's height, and whether the point is inside the deck.
struct Deck {
  float top = 0.0f;
  bool inside = false;
};

std::optional<Deck> DeckUnder(const GameManager& gm, const glm::vec3& point) {
  std::optional<Deck> found;
  for (const Ref<Platform>& platform : *gm.platforms) {
    if (!platform || !platform->Owner().ActiveInHierarchy()) continue;
    const auto* box = platform->Owner().GetComponent<BoxCollider>();
    if (!box) continue;
    const Transform& t = platform->GetTransform();
    // The test runs in the deck's own space, so a turned or scaled deck is measured along its own
    // sides. Only the top is brought back to world height, to be compared with the point and the
    // other decks.
    const glm::vec3 local = t.InverseTransformPoint(point);
    const glm::vec3 lo = box->Center() - box->Size() * 0.5f;
    const glm::vec3 hi = box->Center() + box->Size() * 0.5f;
    if (local.x < lo.x || local.x > hi.x || local.z < lo.z || local.z > hi.z) continue;
    const float top = t.TransformPoint({local.x, hi.y, local.z}).y;
    // The sides have passed already, so height alone decides this.
    const bool inside = local.y >= lo.y && local.y <= hi.y;
    // Of two decks under the point, the one it rides is the higher one below it.
    if (!found || inside || (top <= point.y && (found->top > point.y || top > found->top))) {
      // For a point at height 5 and tops met in the order 7, 3, 4, the deck at 7 is taken first, 3
      // replaces it because 7 lies above the point, and 4 replaces 3 as the higher one below. If
      // all tops are above the point, the first deck stays.
      found = Deck{top, inside};
      if (inside) break;
    }
  }
  return found;
}

}  // namespace

// Sets the area that the cells divide. It has to come before anything is added, as the positions
// of all later points are taken relative to it.
void CoverGrid::Reset(const ScreenBox& view) {
  view_ = view;
  cells_.fill(0);
  covered_ = 0;
}

glm::vec2 CoverGrid::ToCells(glm::vec2 p) const {
  // The lower limit avoids a division by zero for a view without width or height. The result is
  // not clamped: points off the view get values below 0 or above the cell counts.
  const glm::vec2 size = glm::max(view_.max - view_.min, glm::vec2(1e-6f));
  return (p - view_.min) / size * glm::vec2(kColumns, kRows);
}

void CoverGrid::Mark(int x, int y) {
  std::uint8_t& cell = cells_[static_cast<std::size_t>(y * kColumns + x)];
  // Adds one only if the cell was still empty, so it must come before the cell is set. `covered_`
  // thus counts distinct cells, however often things overlap. The indices are not checked here;
  // callers clamp them.
  covered_ += cell == 0;
  cell = 1;
}

void CoverGrid::AddBox(const ScreenBox& box) {
  // The cells whose centres lie inside the box.
  const glm::vec2 lo = ToCells(box.min) - 0.5f;
  // A cell's centre lies half a cell past its index, so after the shift the cells wanted are the
  // whole numbers from lo to hi. A box from 1.2 to 3.6 gives 0.7 and 3.1, hence cells 1 to 3; one
  // from 1.6 to 2.4 holds no centre and marks nothing.
  const glm::vec2 hi = ToCells(box.max) - 0.5f;
  const int x0 = std::max(0, static_cast<int>(std::ceil(lo.x)));
  const int y0 = std::max(0, static_cast<int>(std::ceil(lo.y)));
  const int x1 = std::min(kColumns - 1, static_cast<int>(std::floor(hi.x)));
  const int y1 = std::min(kRows - 1, static_cast<int>(std::floor(hi.y)));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) Mark(x, y);
  }
}

void CoverGrid::AddTriangle(glm::vec2 a, glm::vec2 b, glm::vec2 c) {
  a = ToCells(a);
  b = ToCells(b);
  c = ToCells(c);
  // Twice the signed area; its sign tells which way round the corners run.
  const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  // A triangle seen edge-on, or shrunk to a point, covers nothing.
  if (std::abs(area) < 1e-9f) return;
  // Turns the edge tests below so that either winding is filled.
  const float sign = area > 0.0f ? 1.0f : -1.0f;
  // The same half-cell shift as in AddBox, applied to the triangle's bounds, limits the cells to
  // test.
  const glm::vec2 lo = glm::min(a, glm::min(b, c)) - 0.5f;
  const glm::vec2 hi = glm::max(a, glm::max(b, c)) - 0.5f;
  const int x0 = std::max(0, static_cast<int>(std::ceil(lo.x)));
  const int y0 = std::max(0, static_cast<int>(std::ceil(lo.y)));
  const int x1 = std::min(kColumns - 1, static_cast<int>(std::floor(hi.x)));
  const int y1 = std::min(kRows - 1, static_cast<int>(std::floor(hi.y)));
  auto edge = [](glm::vec2 p, glm::vec2 q, glm::vec2 r) {
    return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
  };
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
      // A centre lying exactly on an edge counts as inside, so two triangles sharing an edge leave
      // no gap between them. Such a cell may be marked twice, which Mark counts once.
      if (sign * edge(a, b, p) >= 0.0f && sign * edge(b, c, p) >= 0.0f &&
          sign * edge(c, a, p) >= 0.0f) {
        Mark(x, y);
      }
    }
  }
}

// Cells are matched by index, so both grids must have been reset to the same view. A cell covered
// in both is counted once.
void CoverGrid::Merge(const CoverGrid& other) {
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    if (other.cells_[i] && !cells_[i]) {
      cells_[i] = 1;
      ++covered_;
    }
  }
}

bool CoverGrid::Covers(glm::vec2 p) const {
  const glm::vec2 c = ToCells(p);
  // Rounding down before the range test sends a point just left of the view to -1; a plain cast
  // would bring it to 0, inside the grid.
  const int x = static_cast<int>(std::floor(c.x));
  const int y = static_cast<int>(std::floor(c.y));
  if (x < 0 || y < 0 || x >= kColumns || y >= kRows) return false;
  return cells_[static_cast<std::size_t>(y * kColumns + x)] != 0;
}

// Marks the cells covered by the mesh's front faces as the camera shows them. Each triangle goes
// through camera space, the test for its facing, the cut at the near plane and the projection to
// pixels, in that order. Cells are added to what the grid already holds.
void RasterizeMesh(const Camera& camera, const glm::mat4& model, const MeshData& mesh,
                   CoverGrid& grid) {
  const Transform& t = camera.GetTransform();
  // Built from the camera's rotation and position alone, so a scale on the camera's transform has
  // no effect. In the resulting space the eye is the origin and the view looks along +z.
  const glm::mat4 toCamera = glm::mat4_cast(glm::inverse(t.Rotation())) *
                             glm::translate(glm::mat4(1.0f), -t.Position()) * model;
  const PixelRect vp = camera.PixelViewport();
  const float near = camera.nearClipPlane;
  const float tanHalf = std::tan(glm::radians(camera.fieldOfView) * 0.5f);
  const float aspect = camera.Aspect();
  auto project = [&](const glm::vec3& p) {
    // Gives -1 to 1 across the view. The perspective case divides by z, so it may only be given
    // points that the near-plane cut has let through.
    const glm::vec2 ndc =
        camera.orthographic
            ? glm::vec2(p.x / (camera.orthographicSize * aspect), p.y / camera.orthographicSize)
            : glm::vec2(p.x / (p.z * tanHalf * aspect), p.y / (p.z * tanHalf));
    return glm::vec2(vp.x + (ndc.x + 1.0f) * 0.5f * vp.width,
                     vp.y + (ndc.y + 1.0f) * 0.5f * vp.height);
  };
  // Positions are transformed once, as several triangles can share one.
  std::vector<glm::vec3> points(mesh.positions.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i] = glm::vec3(toCamera * glm::vec4(mesh.positions[i], 1.0f));
  }
  // A mirrored placement turns the winding over.
  const float facing = glm::determinant(glm::mat3(model)) < 0.0f ? -1.0f : 1.0f;
  // One or two indices left over at the end make no triangle and are ignored.
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const glm::vec3 corner[3] = {points[mesh.indices[i]], points[mesh.indices[i + 1]],
                                 points[mesh.indices[i + 2]]};
    // Faces turned away from the eye are not drawn.
    const glm::vec3 normal = glm::cross(corner[1] - corner[0], corner[2] - corner[0]) * facing;
    // The eye is the origin, so corner[0] is also the direction of sight towards the face. A
    // normal pointing along it belongs to a face seen from behind; exactly edge-on is dropped too.
    if (glm::dot(normal, corner[0]) >= 0.0f) continue;
    // The triangle's part in front of the near plane.
    glm::vec3 kept[4];
    // Cutting a triangle with one plane leaves at most four corners: with one corner behind the
    // plane, two remain and two crossings join them.
    int count = 0;
    for (int k = 0; k < 3; ++k) {
      const glm::vec3& a = corner[k];
      const glm::vec3& b = corner[(k + 1) % 3];
      // Walks the three edges: a start corner in front is kept, and an edge that changes sides
      // adds its crossing, so the kept points stay in order around the outline. With the plane at
      // 0.3 and ends at 0.1 and 0.5, the factor is 0.2 / 0.4, the middle of the edge. Ends on
      // different sides have different z, so the divisor is not zero.
      if (a.z >= near) kept[count++] = a;
      if ((a.z >= near) != (b.z >= near))
        kept[count++] = a + (b - a) * ((near - a.z) / (b.z - a.z));
    }
    // Splits the outline into a fan around its first point: four corners give two triangles, none
    // give none.
    for (int k = 1; k + 1 < count; ++k) {
      grid.AddTriangle(project(kept[0]), project(kept[k]), project(kept[k + 1]));
    }
  }
}

// Finds what within kReach of the eye covers the view, leaving out whatever hangs under `skipped`.
// Looking at the whole scene in each frame would be slow, so a full scan runs at intervals and the
// frames between look again only at the renderers it picked out. `now` has to be on the same clock
// from call to call.
void NearSight::Look(const Camera& view, const std::vector<Ref<Transform>>& skipped, double now) {
  // The findings start afresh with each call, while the far times, the picked renderers and the
  // time of the next scan carry over.
  things_.clear();
  const Transform& eye = view.GetTransform();
  const glm::vec3 eyePoint = eye.Position();
  const ScreenBox viewport = ViewportBox(view);
  grid_.Reset(viewport);
  CoverGrid one;
  // A thing's share is the part of the view its own drawing covers.
  auto add = [&](const std::string& name, const ScreenBox& box, const MeshData* mesh,
                 const glm::mat4& model) {
    const ScreenBox shown = Intersect(box, viewport);
    if (shown.Empty()) return;
    // Each thing is drawn on a grid of its own and then merged: its share is its own, while
    // overlapping things count once in the total. The separate shares can therefore add up to more
    // than the total.
    one.Reset(viewport);
    if (mesh) {
      RasterizeMesh(view, model, *mesh, one);
    } else {
      one.AddBox(shown);
    }
    // A thing too small to reach a cell's centre is not listed.
    if (one.Covered() == 0) return;
    grid_.Merge(one);
    things_.push_back({name, shown, one.Share()});
  };
  // True when the renderer needs a look before the next scan of the scene.
  auto look = [&](MeshRenderer& renderer, double nextScan) {
    // A thing found far from the eye is looked at again only once it could have come near.
    const ObjectId id = renderer.Id();
    // Slots are found by object index; the spare places save a resize for each slightly higher
    // index.
    if (id.index >= farUntil_.size()) farUntil_.resize(id.index + 64);
    Far& far = farUntil_[id.index];
    // An index can be used again by a later object, so the note holds only if the generation
    // matches too. The return value tells a scan whether the wait runs out before the next one.
    if (far.generation == id.generation && now < far.until) return far.until < nextScan;
    // A renderer that is not drawn now is not picked out; if it is switched on later, the next
    // scan finds it.
    if (!Drawn(renderer) || !view.cullingMask.Contains(renderer.Owner().Layer())) return false;
    const Transform& t = renderer.GetTransform();
    const MeshData& mesh = renderer.Mesh();
    const glm::mat4 m = t.LocalToWorld();
    // A sphere around the mesh's box first.
    const glm::vec3 half = (mesh.boundsMax - mesh.boundsMin) * 0.5f;
    // The columns of the matrix carry the scale of the axes. The largest one times the half
    // diagonal gives a radius that encloses the box however it is turned.
    const float scale = std::max(
        {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
    const glm::vec3 centre(m * glm::vec4(mesh.Center(), 1.0f));
    // The distance that has to close before any part of the sphere can be within reach.
    const float gap = glm::length(centre - eyePoint) - glm::length(half) * scale - kReach;
    if (gap > 0.0f) {
      // At the greatest speed assumed, the thing cannot be in reach before this time. Were that
      // speed 20 units a second, a gap of 10 would give half a second of rest.
      far = {id.generation, now + gap / kFastest};
      return far.until < nextScan;
    }
    // Comes after the distance test, which is cheaper and rules out most of a large scene.
    if (UnderAny(t, skipped)) return true;
    // The nearest point of the box to the eye, in the box's own space and back.
    const glm::vec3 local = glm::clamp(glm::vec3(glm::inverse(m) * glm::vec4(eyePoint, 1.0f)),
                                       mesh.boundsMin, mesh.boundsMax);
    // Measured in world units after the way back, since lengths in the box's own space change with
    // its scale. The sphere was near, so the renderer stays among those looked at between scans.
    if (glm::length(glm::vec3(m * glm::vec4(local, 1.0f)) - eyePoint) > kReach) return true;
    // What the camera leaves out for being too near covers nothing.
    if (view.HidesNear(m, mesh.boundsMin, mesh.boundsMax)) return true;
    if (auto box = ProjectBox(view, m, mesh.boundsMin, mesh.boundsMax)) {
      add(renderer.Owner().Name(), *box, &mesh, m);
    }
    return true;
  };
  // An eye that jumped (a cut to another camera) may have come near anything.
  const bool jumped =
      glm::length(eyePoint - lastEye_) > kFastest * static_cast<float>(now - lastLook_) + 0.01f;
  // The waiting times assume that the gap closes no faster than kFastest, and a jump breaks that
  // assumption. The 0.01 above leaves room for rounding when hardly any time has passed.
  if (jumped) farUntil_.clear();
  lastEye_ = eyePoint;
  // A clock that has gone back also calls for a full scan.
  if (jumped || now >= nextScan_ || now < lastLook_) {
    // The whole scene, now and then; in between only what may come near before the next scan.
    nextScan_ = now + kScanInterval;
    soon_.clear();
    for (MeshRenderer* renderer : ActiveScene().Enabled<MeshRenderer>()) {
      if (look(*renderer, nextScan_)) soon_.emplace_back(renderer);
    }
  } else {
    for (const Ref<MeshRenderer>& soon : soon_) {
      // The object may have been destroyed or switched off since the scan that picked it.
      if (MeshRenderer* renderer = soon.Get(); renderer && renderer->Enabled()) {
        look(*renderer, nextScan_);
      }
    }
  }
  lastLook_ = now;
  const float tanHalf = std::tan(glm::radians(view.fieldOfView) * 0.5f);
  // Particles are gone through in each call without waiting times.
  for (ParticleSystem* system : ActiveScene().Enabled<ParticleSystem>()) {
    if (system->ParticleCount() == 0 || !system->Owner().ActiveInHierarchy() ||
        !view.cullingMask.Contains(system->Owner().Layer()) ||
        UnderAny(system->GetTransform(), skipped)) {
      continue;
    }
    for (const Particle& p : system->Particles()) {
      const glm::vec3 world = system->WorldPosition(p);
      const float size = system->CurrentSize(p);
      // Measures to the near side of the particle, taking half its size as its radius.
      if (glm::length(world - eyePoint) - size * 0.5f > kReach) continue;
      const glm::vec3 s = view.WorldToScreen(world);
      if (s.z < view.nearClipPlane) continue;
      // A billboard facing the view.
      const float h = size * 0.5f / (s.z * tanHalf) * 0.5f * viewport.Size().y;
      add(system->Owner().Name(), {glm::vec2(s) - h, glm::vec2(s) + h}, nullptr, glm::mat4(1.0f));
    }
  }
  share_ = grid_.Share();
}

// Null when the last look found nothing; of equal shares the first found wins.
const NearSight::Thing* NearSight::Largest() const {
  const Thing* largest = nullptr;
  for (const Thing& thing : things_) {
    if (!largest || thing.share > largest->share) largest = &thing;
  }
  return largest;
}

bool NearSight::Hides(glm::vec2 screenPoint) const {
  return grid_.Covers(screenPoint);
}

std::string FormatWatchFault(const WatchFault& fault) {
  return fmt::format("watch: frame={} rule={}: {}", fault.frame, fault.rule, fault.detail);
}

float ScreenBox::Area() const {
  // Without the test, a box turned inside out on both axes would multiply two negative sides into
  // a positive area.
  return Empty() ? 0.0f : (max.x - min.x) * (max.y - min.y);
}

// For boxes that lie apart the result has its max below its min; callers find that out with Empty
// or by comparing the sides.
ScreenBox Intersect(const ScreenBox& a, const ScreenBox& b) {
  return {glm::max(a.min, b.min), glm::min(a.max, b.max)};
}

// The screen box around the part of a model-space box that lies in front of the near plane, or
// none if all of it is behind. It is not cut to the viewport, so callers intersect it themselves.
std::optional<ScreenBox> ProjectBox(const Camera& camera, const glm::mat4& model,
                                    const glm::vec3& lo, const glm::vec3& hi) {
  const Transform& t = camera.GetTransform();
  const glm::mat4 toCamera = glm::mat4_cast(glm::inverse(t.Rotation())) *
                             glm::translate(glm::mat4(1.0f), -t.Position()) * model;
  std::array<glm::vec3, 8> corner;
  for (int i = 0; i < 8; ++i) {
    // The bits of i choose low or high for x, y and z: i = 5 is (hi.x, lo.y, hi.z). Corners one
    // bit apart share an edge, which the loop further down relies on.
    const glm::vec3 p(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
    corner[static_cast<std::size_t>(i)] = glm::vec3(toCamera * glm::vec4(p, 1.0f));
  }
  const PixelRect vp = camera.PixelViewport();
  const float near = camera.nearClipPlane;
  const float tanHalf = std::tan(glm::radians(camera.fieldOfView) * 0.5f);
  const float aspect = camera.Aspect();
  std::optional<ScreenBox> box;
  auto add = [&](const glm::vec3& p) {
    glm::vec2 ndc;
    if (camera.orthographic) {
      ndc = {p.x / (camera.orthographicSize * aspect), p.y / camera.orthographicSize};
    } else {
      ndc = {p.x / (p.z * tanHalf * aspect), p.y / (p.z * tanHalf)};
    }
    const glm::vec2 s(vp.x + (ndc.x + 1.0f) * 0.5f * vp.width,
                      vp.y + (ndc.y + 1.0f) * 0.5f * vp.height);
    if (!box) {
      box = ScreenBox{s, s};
    } else {
      box->min = glm::min(box->min, s);
      box->max = glm::max(box->max, s);
    }
  };
  // The box's corners in front of the near plane, and where its edges cross that plane.
  for (int i = 0; i < 8; ++i) {
    const glm::vec3& a = corner[static_cast<std::size_t>(i)];
    if (a.z >= near) add(a);
    // The axis takes the values 1, 2 and 4. Leaving out corners that already have the bit set
    // visits each of the twelve edges once, from its low end.
    for (int axis = 1; axis < 8; axis <<= 1) {
      if (i & axis) continue;
      const glm::vec3& b = corner[static_cast<std::size_t>(i | axis)];
      // Both ends on one side means no crossing, and it also keeps the divisor below from being
      // zero.
      if ((a.z >= near) == (b.z >= near)) continue;
      const float f = (near - a.z) / (b.z - a.z);
      add(a + (b - a) * f);
    }
  }
  return box;
}

float RollDegrees(const glm::quat& rotation) {
  // Turning and pitching leave the view's right axis level, so its height shows the roll alone. A
  // right axis with y = -0.5 gives 30 degrees, positive when the right side dips.
  const glm::vec3 right = rotation * glm::vec3(1.0f, 0.0f, 0.0f);
  // Rounding can push the value just past 1, where asin would give NaN.
  return -glm::degrees(std::asin(std::clamp(right.y, -1.0f, 1.0f)));
}

const std::vector<std::string>& ViewWatchdog::RuleNames() {
  // These must stay the same as the names passed to Fault, since a skipped rule is found by
  // comparing the text.
  static const std::vector<std::string> names{
      "roll",         "eye-height",       "near-cover", "own-body",     "gun-off-view",
      "text-overlap", "label-over-panel", "crosshair",  "silent-event", "clipping"};
  return names;
}

ViewWatchdog::ViewWatchdog(std::set<std::string> skipped) : skipped_(std::move(skipped)) {}

std::optional<WatchFault> ViewWatchdog::Fault(std::int64_t frame, const char* rule,
                                              std::string detail) const {
  // Skipped rules are dropped here, so a check whose rule is off simply goes on to the next one.
  // That is why callers return only if they really got a fault.
  if (skipped_.count(rule)) return std::nullopt;
  return WatchFault{frame, rule, std::move(detail)};
}

std::optional<WatchFault> ViewWatchdog::AfterFrame(std::int64_t frame) {
  // Game time: a level held still (the shoot tutorial, a pause, a tip) stops every clock here.
  const float dt = Time::Delta();
  clock_ += dt;
  // Cleared so that a check which leaves early does not let the last frame's values stand.
  readings_ = WatchReadings{};
  // A fault here leaves the sound check out for this frame. Its counters then keep their older
  // values, so changes are still noticed when it next runs.
  if (auto fault = CheckView(frame, dt)) return fault;
  if (auto fault = CheckScreen(frame)) return fault;
  return CheckSound(frame);
}

std::optional<WatchFault> ViewWatchdog::CheckView(std::int64_t frame, float dt) {
  const Camera* view = Camera::Main();
  const GameManager* gm = GameManager::instance.Get();
  FirstPersonController* hunter = LiveHunter();
  if (!view || !gm) {
    // Without a view nothing covers it, so the timer must not carry over to the next view.
    nearCoverFor_ = 0.0f;
    return std::nullopt;
  }
  const Transform& eye = view->GetTransform();
  const glm::vec3 eyePoint = eye.Position();
  const ScreenBox viewport = ViewportBox(*view);
  // At least 1, because the gun's share is divided by it.
  const float viewArea = std::max(viewport.Area(), 1.0f);

  // The player looks through the hunter's eyes: the view rides the hunter, no blend away from
  // the hunter's own virtual camera is under way, and the hunter lives.
  bool firstPerson = false;
  const Transform* eyes =
      hunter ? hunter->GetTransform().GetChild(FirstPersonController::kViewPivotChild) : nullptr;
  if (eyes && gm->PlayerHealth > 0 && Under(eye, hunter->GetTransform())) {
    // The hunter's own view rides its view pivot (the post-level's camera hangs elsewhere on it).
    const auto* driver = view->Owner().GetComponent<VirtualCameraDriver>();
    const VirtualCamera* live = driver ? driver->ActiveVirtualCamera() : nullptr;
    // No driver, or a driver without a live virtual camera, counts as first person, since nothing
    // then takes the view from the hunter.
    firstPerson =
        !driver || (!driver->IsBlending() && (!live || Under(live->GetTransform(), *eyes)));
  }
  readings_.firstPerson = firstPerson;
  // An empty list that lives to the end of the function, so that the reference below has something
  // to refer to when there is no hunter.
  const std::vector<Ref<Transform>> noGuns;
  const std::vector<Ref<Transform>>& guns = hunter ? hunter->guns : noGuns;

  if (firstPerson) {
    readings_.roll = RollDegrees(eye.Rotation());
    if (std::abs(readings_.roll) > kMostRoll) {
      if (auto f =
              Fault(frame, "roll",
                    fmt::format("the first-person view is tilted {:.1f} degrees (pitch {:.1f})",
                                readings_.roll, hunter->playerPitch)))
        return f;
    }
    // With no deck under the eye, as off the platforms, there is no reading and the eye-height
    // rule does not apply.
    if (const std::optional<Deck> deck = DeckUnder(*gm, eyePoint)) {
      readings_.eyeAboveDeck = eyePoint.y - deck->top;
      if (deck->inside) {
        if (auto f = Fault(frame, "eye-height",
                           fmt::format("the eye is inside a deck ({:.2f} under its top)",
                                       deck->top - eyePoint.y)))
          return f;
      }
      if (*readings_.eyeAboveDeck < kLowestEye || *readings_.eyeAboveDeck > kHighestEye) {
        if (auto f = Fault(frame, "eye-height",
                           fmt::format("the eye is {:.2f} above the deck it rides (sensible: "
                                       "{:.1f} to {:.1f})",
                                       *readings_.eyeAboveDeck, kLowestEye, kHighestEye)))
          return f;
      }
    }
  }

  // Things near the eye that the view draws, the gun aside.
  near_.Look(*view, guns, clock_);
  const NearSight::Thing* largest = near_.Largest();
  readings_.nearCover = near_.Share();
  // A single frame at or below the limit starts the count again, so only unbroken cover adds up.
  // While game time stands still the count does too.
  nearCoverFor_ = readings_.nearCover > kNearCoverShare ? nearCoverFor_ + dt : 0.0f;
  if (nearCoverFor_ > kNearCoverTime) {
    if (auto f = Fault(
            frame, "near-cover",
            fmt::format("things within {:.0f} unit of the eye have covered {:.0f} % of "
                        "the view for {:.2f} s (the largest: \"{}\", {:.0f} %)",
                        NearSight::kReach, readings_.nearCover * 100.0f, nearCoverFor_,
                        largest ? largest->name : "", largest ? largest->share * 100.0f : 0.0f)))
      return f;
  }
  // Near cover was judged for any view; the rules from here on concern the hunter's own body and
  // gun and hold only in first person.
  if (!firstPerson) return std::nullopt;

  // The hunter's own model, drawn by any camera of the view, and the gun.
  std::optional<ScreenBox> gunBox;
  const Camera* gunCamera = nullptr;
  const std::vector<Camera*> cameras = Camera::AllInDrawOrder();
  // Another hunter forces a new list at once, as the stored renderers belong to the old one.
  if (ownModelOf_ != hunter->Id() || clock_ >= ownModelUntil_) {
    // The hunter's renderers, found again now and then (its model seldom changes).
    ownModel_.clear();
    for (MeshRenderer* renderer : hunter->Owner().GetComponentsInChildren<MeshRenderer>(true)) {
      ownModel_.emplace_back(renderer);
    }
    ownModelOf_ = hunter->Id();
    ownModelUntil_ = clock_ + kOwnModelRefresh;
  }
  for (const Ref<MeshRenderer>& own : ownModel_) {
    MeshRenderer* renderer = own.Get();
    // The list can be older than this frame, so a renderer may be gone or switched off by now.
    if (!renderer || !Drawn(*renderer)) continue;
    const Transform& t = renderer->GetTransform();
    // Parts under a gun add to the gun's box; all others count as the hunter's body.
    const bool gun = UnderAny(t, guns);
    const MeshData& mesh = renderer->Mesh();
    for (const Camera* camera : cameras) {
      // A part that this camera does not draw, because of its layer or for being too near, cannot
      // break a rule there.
      if (!camera->cullingMask.Contains(renderer->Owner().Layer()) ||
          camera->HidesNear(t.LocalToWorld(), mesh.boundsMin, mesh.boundsMax)) {
        continue;
      }
      const std::optional<ScreenBox> box =
          ProjectBox(*camera, t.LocalToWorld(), mesh.boundsMin, mesh.boundsMax);
      if (!box) continue;
      if (gun) {
        gunCamera = camera;
        // Grows over all parts of the guns and all cameras that draw them; `gunCamera` ends up as
        // the last of those.
        gunBox = gunBox
                     ? ScreenBox{glm::min(gunBox->min, box->min), glm::max(gunBox->max, box->max)}
                     : *box;
      } else if (!Intersect(*box, ViewportBox(*camera)).Empty() && [&] {
                   // The box alone can reach into the view while no face does, as when the eye is
                   // inside the mesh and all its faces turn away. So the mesh is really drawn, and
                   // one covered cell is enough for a fault.
                   CoverGrid drawn;
                   drawn.Reset(ViewportBox(*camera));
                   RasterizeMesh(*camera, t.LocalToWorld(), mesh, drawn);
                   return drawn.Covered() > 0;
                 }()) {
        if (auto f = Fault(frame, "own-body",
                           fmt::format("the hunter's own \"{}\" is drawn in front of the camera",
                                       renderer->Owner().Name())))
          return f;
      }
    }
  }
  readings_.gun = gunBox;
  if (gunBox && gunCamera) {
    // The gun is held in the lower right: its muzzle in view, a fair part of it on the screen,
    // and that part in the view's lower right quarter.
    std::optional<glm::vec2> muzzle;
    for (const Ref<Transform>& gun : guns) {
      if (!gun || !gun->Owner().ActiveInHierarchy()) continue;
      if (const Transform* end = gun->Find(kMuzzle)) {
        const glm::vec3 s = gunCamera->WorldToScreen(end->Position());
        // A point behind the camera has no meaningful place on the screen; the muzzle then stays
        // unset and its rule is left out. With several guns active, the last one with a muzzle in
        // front counts.
        if (s.z > 0.0f) muzzle = glm::vec2(s);
      }
    }
    const ScreenBox shown = Intersect(*gunBox, viewport);
    const glm::vec2 centre = (shown.min + shown.max) * 0.5f;
    // y grows upward, so the lower right means a centre not left of this point and not above it.
    const glm::vec2 middle = (viewport.min + viewport.max) * 0.5f;
    std::string why;
    // Has to come first: a gun wholly off the view has area 0 and stops here, before the centre of
    // its empty box is used. In a view of 1920 by 1080 the least area is 20736 square pixels.
    if (shown.Area() < kLeastGunShare * viewArea) {
      why =
          fmt::format("only {:.1f} % of the view shows the gun", 100.0f * shown.Area() / viewArea);
    } else if (muzzle && !(muzzle->x >= viewport.min.x && muzzle->x <= viewport.max.x &&
                           muzzle->y >= viewport.min.y && muzzle->y <= viewport.max.y)) {
      why = fmt::format("its muzzle is off the view at ({:.0f},{:.0f})", muzzle->x, muzzle->y);
    } else if (centre.x < middle.x || centre.y > middle.y) {
      why = fmt::format("what shows of it is centred at ({:.0f},{:.0f}), out of the lower right",
                        centre.x, centre.y);
    }
    if (!why.empty()) {
      if (auto f = Fault(frame, "gun-off-view",
                         fmt::format("the gun leaves the view: {} (yaw {:.1f}, pitch {:.1f})", why,
                                     hunter->GetTransform().EulerAngles().y, hunter->playerPitch)))
        return f;
    }
  }
  return std::nullopt;
}

std::optional<WatchFault> ViewWatchdog::CheckScreen(std::int64_t frame) {
  const UiModule* ui = Ui::Module();
  if (!ui) return std::nullopt;
  const glm::vec2 screenSize(Screen::Size());
  const ScreenBox screen{{0.0f, 0.0f}, screenSize};
  const float screenArea = std::max(screen.Area(), 1.0f);

  // One graphic as the rules need it: `order` is its place in the walk, where a higher one counts
  // as drawn on top. `text` is null for a panel.
  struct Shown {
    const Text* text;
    ScreenBox box;
    int order;
    float alpha;
  };
  std::vector<Shown> texts;
  std::vector<Shown> panels;
  std::vector<const Text*> labels;
  for (const PostRectangle* post : ActiveScene().Enabled<PostRectangle>()) {
    if (post->indexText) labels.push_back(post->indexText.Get());
  }
  const UIManager* manager = UIManager::instance.Get();
  const Transform* crosshair =
      manager && manager->crossHair ? &manager->crossHair->GetTransform() : nullptr;
  bool crosshairShown = false;
  int order = 0;
  ui->ForEachGraphic([&](const Graphic& graphic, const RectFrame& frame) {
    // Counted before any graphic is passed over, so the numbers keep the order of the whole walk.
    ++order;
    const float alpha = graphic.EffectiveColor().a;
    // Nearly invisible graphics neither cover anything nor count as shown.
    if (alpha <= 0.05f) return;
    // Parts of the crosshair only settle whether it shows; they are kept out of the text and panel
    // rules.
    if (crosshair && Under(graphic.GetTransform(), *crosshair)) {
      crosshairShown = crosshairShown || !Intersect(ToScreen(frame, frame.local), screen).Empty();
      return;
    }
    if (const auto* text = ComponentCast<Text>(&graphic)) {
      if (text->PlainText().empty()) return;
      if (auto ink = InkBox(*text, frame); ink && !Intersect(*ink, screen).Empty()) {
        texts.push_back({text, *ink, order, alpha});
      }
      return;
    }
    if (alpha < kPanelAlpha || !ComponentCast<UiImage>(&graphic)) return;
    const ScreenBox box = ToScreen(frame, frame.local);
    // Only the part on the screen is measured: at 1000 by 500 a panel must show at least 100000
    // square pixels.
    if (Intersect(box, screen).Area() >= kPanelShare * screenArea) {
      panels.push_back({nullptr, box, order, alpha});
    }
  });

  const auto isLabel = [&](const Text* text) {
    return std::find(labels.begin(), labels.end(), text) != labels.end();
  };
  // A text under a later, nearly opaque panel is not read; one under a see-through panel still
  // is. A world label must not show on a panel at all: neither drawn over it nor seen through it.
  std::vector<const Shown*> read;
  // `read` points into `texts`, which must not grow from here on.
  for (const Shown& text : texts) {
    const glm::vec2 c = (text.box.min + text.box.max) * 0.5f;
    bool covered = false;
    for (const Shown& panel : panels) {
      const bool later = panel.order > text.order;
      // The text's centre decides whether a panel hides it. Take a label with order 5: over a
      // panel of order 3 it draws over; under one of order 8 and alpha 0.6 it shows through; under
      // one of order 8 and alpha 0.95 it is hidden if its centre lies within, and breaks no rule.
      if (later && panel.alpha >= kOpaque && c.x >= panel.box.min.x && c.x <= panel.box.max.x &&
          c.y >= panel.box.min.y && c.y <= panel.box.max.y) {
        covered = true;
      } else if (isLabel(text.text) && Meet(text.box, panel.box, 0.0f) &&
                 (!later || panel.alpha < kOpaque)) {
        if (auto f = Fault(frame, "label-over-panel",
                           fmt::format("the world label \"{}\" {} a panel", text.text->PlainText(),
                                       later ? "shows through" : "draws over"))) {
          return f;
        }
      }
    }
    if (!covered) read.push_back(&text);
  }
  for (std::size_t i = 0; i < read.size(); ++i) {
    // Starting after i compares each pair once and no text with itself.
    for (std::size_t j = i + 1; j < read.size(); ++j) {
      if (!Meet(read[i]->box, read[j]->box, kTouching)) continue;
      if (auto f = Fault(frame, "text-overlap",
                         fmt::format("the texts \"{}\" ({}) and \"{}\" ({}) overlap",
                                     read[i]->text->PlainText(), read[i]->text->Owner().Name(),
                                     read[j]->text->PlainText(), read[j]->text->Owner().Name())))
        return f;
    }
  }

  // The gun is in hand while the hunter looks through its eyes with a gun shown.
  readings_.crosshairShown = crosshairShown;
  const FirstPersonController* hunter = LiveHunter();
  bool gunShown = false;
  if (hunter) {
    for (const Ref<Transform>& gun : hunter->guns) {
      gunShown = gunShown || (gun && gun->Owner().ActiveInHierarchy());
    }
  }
  const bool lost = manager && manager->losePanel && manager->losePanel->ActiveInHierarchy();
  // Uses the first-person reading that CheckView took earlier in the same frame.
  readings_.gunInHand = readings_.firstPerson && gunShown && !lost;
  if (crosshairShown && !readings_.gunInHand) {
    if (auto f =
            Fault(frame, "crosshair",
                  lost                     ? "the crosshair shows over the lose panel"
                  : !readings_.firstPerson ? "the crosshair shows outside the first-person view"
                                           : "the crosshair shows with no gun in hand"))
      return f;
  }
  return std::nullopt;
}

// Finds events by comparing the game's state with what was stored at the last call, and puts each
// on the waiting list with its time and frame for CheckSound to match with a sound.
void ViewWatchdog::NoteEvents(const GameManager& gm, double now, std::int64_t frame) {
  float bossHealth = 0.0f;
  std::set<std::uint32_t> bosses;
  for (const BossController* boss : ActiveScene().Enabled<BossController>()) {
    if (!boss->Owner().ActiveInHierarchy()) continue;
    bosses.insert(boss->Owner().Id().index);
    // Health below zero counts as zero, so that one boss's overkill does not lower the sum of the
    // others.
    bossHealth += std::max(boss->Health, 0.0f);
  }
  // The throw is the release: the body leaves the hand and the boss camera takes it.
  const bool thrown = gm.isThrown || (gm.bossDuckCamera && gm.bossDuckCamera->Enabled());
  const UIManager* ui = UIManager::instance.Get();
  const bool won = ui && ui->winPanel && ui->winPanel->ActiveInHierarchy();
  const bool lost = ui && ui->losePanel && ui->losePanel->ActiveInHierarchy();
  // A different manager means another level, whose counters cannot be compared with the stored
  // ones: its first frame only stores them, and events still waiting from before are dropped.
  if (manager_ == &gm) {
    auto note = [&](bool happened, const char* what) {
      if (happened) waiting_.push_back({what, now, frame});
    };
    note(gm.HuntedDuckAmount > hunted_, "hit");
    // A boss that takes a hit and lives: its health falls while the set of bosses stays.
    note(bosses == bosses_ && bossHealth < bossHealth_, "hit");
    note(gm.PlayerHealth < health_, "heart lost");
    note(std::any_of(bosses.begin(), bosses.end(),
                     [&](std::uint32_t id) { return !bosses_.count(id); }),
         "boss arrival");
    note(thrown && !thrown_, "throw");
    // Noted on the change from 0, so a later change from one post to another is no second landing.
    note(gm.postReached > 0 && post_ == 0, "landing");
    note(won && !won_, "win");
    note(lost && !lost_, "lose");
  } else {
    waiting_.clear();
  }
  manager_ = &gm;
  // Stored after the comparisons above, which need the old values.
  health_ = gm.PlayerHealth;
  hunted_ = gm.HuntedDuckAmount;
  bossHealth_ = bossHealth;
  bosses_ = std::move(bosses);
  thrown_ = thrown;
  post_ = gm.postReached;
  won_ = won;
  lost_ = lost;
}

std::optional<WatchFault> ViewWatchdog::CheckSound(std::int64_t frame) {
  const double now = clock_;
  for (const std::string& name : sounds_.Names()) {
    // Sounds carry no time of their own here; they are dated with the frame in which they are
    // collected.
    if (TellsAnEvent(name)) soundTimes_.push_back(now);
  }
  sounds_.Clear();
  const MixMeter meter = Audio::Meter();
  if (meter.clippedSamples > clippedBefore_) {
    const std::int64_t clipped = meter.clippedSamples - clippedBefore_;
    // Stored before the fault is made, so the same samples are not reported again, and a skipped
    // rule does not let them pile up.
    clippedBefore_ = meter.clippedSamples;
    if (auto f = Fault(frame, "clipping",
                       fmt::format("the mix clipped {} samples (peak {:.2f}, before the limiter "
                                   "{:.2f})",
                                   clipped, meter.peak, meter.mixPeak))) {
      return f;
    }
  }
  const GameManager* gm = GameManager::instance.Get();
  if (!gm) {
    // With no level there is nothing to answer for, and clearing the manager makes the next one
    // start from fresh counters.
    waiting_.clear();
    manager_ = nullptr;
    return std::nullopt;
  }
  // Runs even while the sound is off, so the stored counters keep up and switching it on again
  // does not bring old changes back as events.
  NoteEvents(*gm, now, frame);
  // The player's sound switch off: nothing is owed.
  if (Audio::IsMuted()) waiting_.clear();
  // A sound asked for up to a frame before the event (in the frame of its cause) counts.
  const double early = 1.5 * std::max<double>(Time::Delta(), 1e-3);
  std::optional<WatchFault> fault;
  // An event leaves the list when a sound answers it, stays while its time is not up, and
  // otherwise becomes a fault. One sound may answer several events. If several run out in the same
  // frame, the first is reported and the others are dropped with it.
  std::erase_if(waiting_, [&](const Event& event) {
    const bool heard = std::any_of(soundTimes_.begin(), soundTimes_.end(), [&](double t) {
      return t >= event.time - early && t <= event.time + kSoundAfter;
    });
    if (heard) return true;
    if (now <= event.time + kSoundAfter) return false;
    if (!fault) {
      fault = Fault(frame, "silent-event",
                    fmt::format("the {} at frame {} played no sound within {:.1f} s", event.what,
                                event.frame, kSoundAfter));
    }
    return true;
  });
  // Twice the waiting time is kept, which leaves a margin over the oldest sound that a waiting
  // event could still match.
  std::erase_if(soundTimes_, [&](double t) { return t < now - 2.0 * kSoundAfter; });
  return fault;
}

}  // namespace duckrail
