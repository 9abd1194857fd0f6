/*
 * Turns an image widget into quads and draws the pictures those quads show. Paint settles the tint
 * and the box, then emits the pieces of a fill, the nine pieces of a rounded rectangle, or one
 * plain quad. Fill pieces live in the unit square with y up while bitmap rows run down, so v is
 * flipped on the way to the painter. Pictures are rasterised from inside tests on first use and
 * kept in a cache guarded by a mutex.
 */
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>

namespace duckrail {
namespace {

constexpr int kSpriteSize = 128;
constexpr int kSubsamples = 4;
constexpr float kPi = 3.14159265358979f;

// Signed distance from p to a round-capped stroke of radius r, negative inside. a and b must
// differ, since the division is by the squared length between them.
float Capsule(glm::vec2 p, glm::vec2 a, glm::vec2 b, float r) {
  const glm::vec2 ab = b - a;
  const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
  return glm::length(p - (a + ab * t)) - r;
}

// Shrinks the box by r, then tests whether p lies within r of what is left. r must not exceed half
// the shorter side: the hand's palm, 0.95 by 1.0 with r 0.25, leaves half extents of 0.225 and
// 0.25.
bool RoundedBox(glm::vec2 p, glm::vec2 min, glm::vec2 max, float r) {
  const glm::vec2 c = (min + max) * 0.5f;
  const glm::vec2 half = (max - min) * 0.5f - glm::vec2(r);
  const glm::vec2 q = glm::abs(p - c) - half;
  return glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) <= r;
}

// Inside tests of the pictures in [-1, 1]², y up.
bool InsideSprite(Sprite sprite, glm::vec2 p) {
  const float d = glm::length(p);
  switch (sprite) {
    case Sprite::Circle:
    case Sprite::RoundedRectangle:
      return d <= 0.97f;
    case Sprite::Ring:
      return d <= 0.97f && d >= 0.72f;
    case Sprite::Heart: {
      // The heart curve reaches past 1, so 1.2 shrinks it into the square and 0.12 centres it: its
      // lower tip, y = -1, lands at p.y = -1.12 / 1.2, about -0.93.
      const float x = p.x * 1.2f;
      const float y = p.y * 1.2f + 0.12f;
      const float a = x * x + y * y - 1.0f;
      return a * a * a - x * x * y * y * y <= 0.0f;
    }
    case Sprite::Crosshair: {
      const bool ring = d <= 0.68f && d >= 0.56f;
      const glm::vec2 a = glm::abs(p);
      const bool ticks = (a.x <= 0.06f && a.y >= 0.3f && a.y <= 0.95f) ||
                         (a.y <= 0.06f && a.x >= 0.3f && a.x <= 0.95f);
      return ring || ticks || d <= 0.1f;
    }
    case Sprite::Arrow: {
      // Pointing up: a shaft and a triangular head.
      const bool shaft = std::abs(p.x) <= 0.18f && p.y >= -0.95f && p.y <= 0.2f;
      // The half width falls from 0.8 at y = 0.1 to 0 at the tip, y = 0.95. The shaft runs on to
      // 0.2, so the two parts overlap.
      const bool head =
          p.y >= 0.1f && p.y <= 0.95f && std::abs(p.x) <= 0.8f * (0.95f - p.y) / 0.85f;
      return shaft || head;
    }
    case Sprite::Hand: {
      // A hand pointing up with its index finger: the tap icon.
      const bool palm = RoundedBox(p, {-0.5f, -0.92f}, {0.45f, 0.08f}, 0.25f);
      const bool index = Capsule(p, {-0.2f, 0.0f}, {-0.2f, 0.78f}, 0.15f) <= 0.0f;
      const bool knuckles = Capsule(p, {0.0f, 0.06f}, {0.3f, 0.06f}, 0.15f) <= 0.0f;
      const bool thumb = Capsule(p, {-0.45f, -0.3f}, {-0.78f, 0.05f}, 0.14f) <= 0.0f;
      return palm || index || knuckles || thumb;
    }
    case Sprite::HitMarker: {
      // Folding the four quadrants into one lets a single capsule draw all four strokes.
      const glm::vec2 a = glm::abs(p);
      return Capsule(a, {0.3f, 0.3f}, {0.68f, 0.68f}, 0.09f) <= 0.0f;
    }
    case Sprite::None:
    case Sprite::Rectangle:
      return true;
  }
  return false;
}

UiBitmapRef Rasterise(Sprite sprite) {
  auto bitmap = std::make_shared<UiBitmap>();
  bitmap->width = bitmap->height = kSpriteSize;
  bitmap->rgba.assign(static_cast<std::size_t>(kSpriteSize * kSpriteSize * 4), 255);
  const float step = 2.0f / static_cast<float>(kSpriteSize * kSubsamples);
  for (int y = 0; y < kSpriteSize; ++y) {
    for (int x = 0; x < kSpriteSize; ++x) {
      int inside = 0;
      for (int sy = 0; sy < kSubsamples; ++sy) {
        for (int sx = 0; sx < kSubsamples; ++sx) {
          const float px = -1.0f + step * (static_cast<float>(x * kSubsamples + sx) + 0.5f);
          // Rows run from the top down.
          const float py = 1.0f - step * (static_cast<float>(y * kSubsamples + sy) + 0.5f);
          if (InsideSprite(sprite, {px, py})) ++inside;
        }
      }
      const auto i = static_cast<std::size_t>((y * kSpriteSize + x) * 4 + 3);
      // Only alpha is written, so the colour stays white for tinting. 8 of the 16 samples inside
      // give 8 * 255 / 16 = 127.
      bitmap->rgba[i] = static_cast<std::uint8_t>(inside * 255 / (kSubsamples * kSubsamples));
    }
  }
  return bitmap;
}

// The point where a ray from the centre of the unit square at `angle` meets its edge.
glm::vec2 EdgePoint(float angle) {
  const glm::vec2 dir(std::cos(angle), std::sin(angle));
  // The larger of the two is at least 0.707, so this never divides by zero. At 45 degrees the
  // result is the corner (1, 1).
  const float reach = 0.5f / std::max(std::abs(dir.x), std::abs(dir.y));
  return glm::vec2(0.5f) + dir * reach;
}

// Fans triangles out from the centre, split at the corners so that each outer edge stays on one
// side of the square. Origin 0, clockwise, amount 0.25 sweeps 90 degrees from the bottom middle
// and passes the corner at 45, giving two triangles through (0.5, 0), (0, 0) and (0, 0.5).
std::vector<FillQuad> RadialFill(int origin, bool clockwise, float amount) {
  const float starts[4] = {-0.5f * kPi, 0.0f, 0.5f * kPi, kPi};
  const float start = starts[std::clamp(origin, 0, 3)];
  const float sweep = amount * 2.0f * kPi;
  // Boundary points along the sweep: its start, every corner it passes, its end. Angles are
  // measured counter-clockwise; a clockwise sweep runs through negative angles.
  std::vector<float> angles{0.0f};
  for (int k = 0; k < 4; ++k) {
    const float corner = (0.25f + 0.5f * static_cast<float>(k)) * kPi;
    // How far into the sweep the corner lies. fmod keeps the sign of its first argument, so
    // negative results are brought into one positive turn.
    float rel = std::fmod(clockwise ? start - corner : corner - start, 2.0f * kPi);
    if (rel < 0.0f) rel += 2.0f * kPi;
    if (rel > 1e-6f && rel < sweep - 1e-6f) angles.push_back(rel);
  }
  angles.push_back(sweep);
  std::sort(angles.begin(), angles.end());
  std::vector<FillQuad> out;
  const glm::vec2 centre(0.5f);
  for (std::size_t i = 0; i + 1 < angles.size(); ++i) {
    const float a0 = clockwise ? start - angles[i] : start + angles[i];
    const float a1 = clockwise ? start - angles[i + 1] : start + angles[i + 1];
    const glm::vec2 p0 = EdgePoint(a0);
    const glm::vec2 p1 = EdgePoint(a1);
    // Counter-clockwise corner order.
    if (clockwise) {
      out.push_back({centre, p1, p0, p0});
    } else {
      out.push_back({centre, p0, p1, p1});
    }
  }
  return out;
}

}  // namespace

UiBitmapRef SpriteBitmap(Sprite sprite) {
  if (sprite == Sprite::None || sprite == Sprite::Rectangle) return nullptr;
  // A rounded rectangle is a circle cut in nine: its quarters are the corners.
  if (sprite == Sprite::RoundedRectangle) sprite = Sprite::Circle;
  static std::mutex mutex;
  static std::map<Sprite, UiBitmapRef> cache;
  // Held while rasterising too, so threads asking for the same picture make it once and the later
  // one waits for it.
  std::lock_guard lock(mutex);
  UiBitmapRef& slot = cache[sprite];
  if (!slot) slot = Rasterise(sprite);
  return slot;
}

int SpriteCornerTexels(Sprite sprite) {
  return sprite == Sprite::RoundedRectangle ? kSpriteSize / 2 : 0;
}

std::vector<FillQuad> FillGeometry(FillMethod method, int origin, bool clockwise, float amount) {
  amount = std::clamp(amount, 0.0f, 1.0f);
  if (amount <= 0.0f) return {};
  switch (method) {
    case FillMethod::Horizontal: {
      // Only origin 1 fills from the far side: amount 0.3 covers 0.7 to 1, and with any other
      // origin 0 to 0.3.
      const float x0 = origin == 1 ? 1.0f - amount : 0.0f;
      const float x1 = x0 + amount;
      return {{glm::vec2(x0, 0.0f), glm::vec2(x1, 0.0f), glm::vec2(x1, 1.0f), glm::vec2(x0, 1.0f)}};
    }
    case FillMethod::Vertical: {
      const float y0 = origin == 1 ? 1.0f - amount : 0.0f;
      const float y1 = y0 + amount;
      return {{glm::vec2(0.0f, y0), glm::vec2(1.0f, y0), glm::vec2(1.0f, y1), glm::vec2(0.0f, y1)}};
    }
    case FillMethod::Radial360:
      if (amount >= 1.0f) {
        return {{glm::vec2(0.0f), glm::vec2(1.0f, 0.0f), glm::vec2(1.0f), glm::vec2(0.0f, 1.0f)}};
      }
      return RadialFill(origin, clockwise, amount);
  }
  return {};
}

void UiImage::Paint(UiPainter& painter, const RectFrame& frame) const {
  const glm::vec4 tint = EffectiveColor();
  if (tint.a <= 0.0f) return;
  const UiBitmapRef bitmap = SpriteBitmap(sprite);
  UiBox box = frame.local;
  // A 200 by 100 rect becomes a centred 100 by 100 square. Plain rectangles have no bitmap and
  // keep the whole rect.
  if (preserveAspect && bitmap) {
    const glm::vec2 size = box.Size();
    const float side = std::min(size.x, size.y);
    const glm::vec2 c = box.Center();
    box = {c - glm::vec2(side * 0.5f), c + glm::vec2(side * 0.5f)};
  }
  const glm::vec2 size = box.Size();
  if (size.x <= 0.0f || size.y <= 0.0f) return;

  if (type == ImageType::Filled && sprite == Sprite::RoundedRectangle &&
      (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical)) {
    // A straight fill of a rounded bar is a shorter rounded bar, its ends rounded like the
    // bar's: cut from the stretched picture it would be a wedge of an ellipse.
    const std::vector<FillQuad> quads = FillGeometry(fillMethod, fillOrigin, false, fillAmount);
    // Corners 0 and 2 are the lower left and upper right of the filled part; an amount of 0 yields
    // no quad and draws nothing.
    if (!quads.empty()) {
      PaintRounded(painter, frame, {box.min + quads[0][0] * size, box.min + quads[0][2] * size},
                   tint, bitmap);
    }
    return;
  }
  if (type == ImageType::Filled) {
    for (const FillQuad& q : FillGeometry(fillMethod, fillOrigin, fillClockwise, fillAmount)) {
      UiPrimitive p;
      for (int i = 0; i < 4; ++i) {
        p.corners[i] = UiApply(frame.toScreen, box.min + q[i] * size);
        p.uvs[i] = {q[i].x, 1.0f - q[i].y};
      }
      p.color = tint;
      p.bitmap = bitmap;
      painter.Add(p);
    }
    return;
  }
  if (sprite == Sprite::RoundedRectangle) {
    PaintRounded(painter, frame, box, tint, bitmap);
    return;
  }
  PaintBox(painter, frame, box, tint, bitmap);
}

void UiImage::PaintRounded(UiPainter& painter, const RectFrame& frame, const UiBox& box,
                           const glm::vec4& tint, const UiBitmapRef& bitmap) const {
  const glm::vec2 size = box.Size();
  // Capped at half the shorter side so that opposite corners cannot overlap: 24 on a 200 by 40 bar
  // becomes 20, which leaves the middle row without height, and the loop skips it.
  const float r = std::max(0.0f, std::min(cornerRadius, std::min(size.x, size.y) * 0.5f));
  const float xs[4] = {box.min.x, box.min.x + r, box.max.x - r, box.max.x};
  const float ys[4] = {box.min.y, box.min.y + r, box.max.y - r, box.max.y};
  // The repeated 0.5 makes the middle pieces stretch a single line through the circle's centre, so
  // the curve stays in the corner pieces.
  const float us[4] = {0.0f, 0.5f, 0.5f, 1.0f};
  const float vs[4] = {1.0f, 0.5f, 0.5f, 0.0f};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
      PaintBox(painter, frame, {{xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}}, tint, bitmap,
               {us[i], vs[j + 1]}, {us[i + 1], vs[j]});
    }
  }
}

}  // namespace duckrail
