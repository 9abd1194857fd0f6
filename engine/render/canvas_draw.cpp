/*
 * Keeps the current run's textures as RGBA pixels in memory and collects the UI's quads, cutting
 * them to a clip rectangle as they are added. Creating or changing a texture raises one store-wide
 * version and stamps it on the record. The draw list does not touch the store: a quad only carries
 * a texture id. Clips form a stack of already intersected rectangles, so only the top one is
 * consulted.
 */
#include "engine/render/canvas_draw.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/run_state.h"
#include "engine/render/texture_store_local.h"

namespace duckrail {
namespace {

using render_detail::TextureRecord;

// Where a run's store starts counting versions: far from every other run's in this process, so
// that a renderer kept across runs (a window kept between runs, the tests' shared renderer) never
// takes a new run's texture for an old one that had the same id and version.
std::uint64_t FirstVersionOfARun() {
  // The first run starts at 1 << 32 = 4294967296 and the second at 2 << 32, so a run has 2^32
  // changes before it reaches the next one's numbers.
  static std::atomic<std::uint64_t> runs{0};
  return (runs.fetch_add(1) + 1) << 32;
}

struct TextureStore {
  std::unordered_map<TextureId, TextureRecord> records;
  // Counts up from 1, since 0 is kWhiteTexture and has no record; destroying a texture does not
  // free its id for the next one.
  TextureId nextId = 1;
  std::uint64_t version = FirstVersionOfARun();
};

TextureStore& Store() {
  return RunState::Current().Get<TextureStore>();
}

TextureRecord* FindMutable(TextureId id) {
  auto& records = Store().records;
  auto it = records.find(id);
  return it == records.end() ? nullptr : &it->second;
}

}  // namespace

namespace render_detail {

const TextureRecord* FindTexture(TextureId id) {
  return FindMutable(id);
}

std::uint64_t TextureStoreVersion() {
  return Store().version;
}

}  // namespace render_detail

TextureId CreateTexture(int width, int height, const std::uint8_t* rgba, TextureFilter filter) {
  if (width <= 0 || height <= 0 || rgba == nullptr) {
    Log::Error("CreateTexture: refused a {}x{} texture without pixels or size", width, height);
    return kWhiteTexture;
  }
  TextureStore& store = Store();
  const TextureId id = store.nextId++;
  TextureRecord& record = store.records[id];
  record.width = width;
  record.height = height;
  record.filter = filter;
  // Widened before multiplying, because 30000 x 30000 x 4 would overflow an int. `rgba` must hold
  // that many bytes.
  record.pixels.assign(rgba, rgba + static_cast<std::size_t>(width) * height * 4);
  record.version = ++store.version;
  return id;
}

bool UpdateTexture(TextureId id, int width, int height, const std::uint8_t* rgba) {
  TextureRecord* record = FindMutable(id);
  if (record == nullptr || width <= 0 || height <= 0 || rgba == nullptr) return false;
  record->width = width;
  record->height = height;
  record->pixels.assign(rgba, rgba + static_cast<std::size_t>(width) * height * 4);
  record->version = ++Store().version;
  return true;
}

bool UpdateTextureRegion(TextureId id, int x, int y, int width, int height,
                         const std::uint8_t* rgba) {
  TextureRecord* record = FindMutable(id);
  if (record == nullptr || rgba == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 ||
      x + width > record->width || y + height > record->height) {
    return false;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  for (int row = 0; row < height; ++row) {
    // `rgba` has no padding between rows, while the record's rows lie its full width apart. In a
    // texture 8 texels wide, a block at (2, 1) starts at byte (1 * 8 + 2) * 4 = 40.
    std::uint8_t* dst =
        record->pixels.data() + (static_cast<std::size_t>(y + row) * record->width + x) * 4;
    std::memcpy(dst, rgba + row * rowBytes, rowBytes);
  }
  record->version = ++Store().version;
  return true;
}

void DestroyTexture(TextureId id) {
  // No record is left to carry a new version, so the store's own number is what shows a removal.
  if (Store().records.erase(id) > 0) ++Store().version;
}

glm::ivec2 TextureSize(TextureId id) {
  if (id == kWhiteTexture) return {1, 1};
  const TextureRecord* record = FindMutable(id);
  return record ? glm::ivec2(record->width, record->height) : glm::ivec2(0);
}

const std::uint8_t* TexturePixels(TextureId id) {
  static const std::uint8_t kWhite[4] = {255, 255, 255, 255};
  if (id == kWhiteTexture) return kWhite;
  const TextureRecord* record = FindMutable(id);
  return record ? record->pixels.data() : nullptr;
}

void UiDrawList::AddQuad(const PixelRect& rect, const UvRect& uv, const glm::vec4& color,
                         TextureId texture) {
  float x0 = rect.x;
  float y0 = rect.y;
  float x1 = rect.x + rect.width;
  float y1 = rect.y + rect.height;
  // Besides dropping empty quads, this keeps the divisions in remap below from being by zero.
  if (x1 <= x0 || y1 <= y0) return;
  // Texture coordinates at the quad's left/right and bottom/top edges.
  float uLeft = uv.u0;
  float uRight = uv.u1;
  float vBottom = uv.v1;
  float vTop = uv.v0;
  if (const auto clip = CurrentClip()) {
    const float cx0 = std::max(x0, clip->x);
    const float cy0 = std::max(y0, clip->y);
    const float cx1 = std::min(x1, clip->x + clip->width);
    const float cy1 = std::min(y1, clip->y + clip->height);
    if (cx1 <= cx0 || cy1 <= cy0) return;
    // Linear map of a from [a0, a1] to [b0, b1]. A quad from x = 0 to 100 with u from 0 to 1, cut
    // at x = 25, gets u = 0.25 there, so the image is cropped, not squeezed.
    const auto remap = [](float a0, float a1, float b0, float b1, float a) {
      return b0 + (b1 - b0) * (a - a0) / (a1 - a0);
    };
    // All four are worked out from the uncut edges; writing uLeft or x0 back earlier would skew
    // the ones that follow.
    const float nuLeft = remap(x0, x1, uLeft, uRight, cx0);
    const float nuRight = remap(x0, x1, uLeft, uRight, cx1);
    const float nvBottom = remap(y0, y1, vBottom, vTop, cy0);
    const float nvTop = remap(y0, y1, vBottom, vTop, cy1);
    uLeft = nuLeft;
    uRight = nuRight;
    vBottom = nvBottom;
    vTop = nvTop;
    x0 = cx0;
    y0 = cy0;
    x1 = cx1;
    y1 = cy1;
  }
  UiQuad& q = quads_.emplace_back();
  q.corners = {glm::vec2(x0, y0), glm::vec2(x1, y0), glm::vec2(x1, y1), glm::vec2(x0, y1)};
  q.uvs = {glm::vec2(uLeft, vBottom), glm::vec2(uRight, vBottom), glm::vec2(uRight, vTop),
           glm::vec2(uLeft, vTop)};
  q.color = color;
  q.texture = texture;
}

void UiDrawList::AddRect(const PixelRect& rect, const glm::vec4& color) {
  AddQuad(rect, UvRect{}, color, kWhiteTexture);
}

void UiDrawList::AddQuad(const std::array<glm::vec2, 4>& corners, const UvRect& uv,
                         const glm::vec4& color, TextureId texture) {
  if (const auto clip = CurrentClip()) {
    glm::vec2 lo = corners[0];
    glm::vec2 hi = corners[0];
    for (const glm::vec2& c : corners) {
      lo = glm::min(lo, c);
      hi = glm::max(hi, c);
    }
    // Bounds that only touch the clip's edge count as outside. Otherwise the quad is kept whole,
    // since cutting a rotated one could leave more than four corners.
    if (hi.x <= clip->x || hi.y <= clip->y || lo.x >= clip->x + clip->width ||
        lo.y >= clip->y + clip->height) {
      return;
    }
  }
  UiQuad& q = quads_.emplace_back();
  q.corners = corners;
  q.uvs = {glm::vec2(uv.u0, uv.v1), glm::vec2(uv.u1, uv.v1), glm::vec2(uv.u1, uv.v0),
           glm::vec2(uv.u0, uv.v0)};
  q.color = color;
  q.texture = texture;
}

void UiDrawList::AddQuad(const UiQuad& quad) {
  const std::size_t before = quads_.size();
  AddQuad(quad.corners, UvRect{}, quad.color, quad.texture);
  // The call above may have dropped the quad; without the size check its coordinates would land on
  // the quad before it.
  if (quads_.size() > before) quads_.back().uvs = quad.uvs;
}

void UiDrawList::PushClip(const PixelRect& rect) {
  PixelRect r = rect;
  if (const auto clip = CurrentClip()) {
    const float x0 = std::max(r.x, clip->x);
    const float y0 = std::max(r.y, clip->y);
    const float x1 = std::min(r.x + r.width, clip->x + clip->width);
    const float y1 = std::min(r.y + r.height, clip->y + clip->height);
    // Without overlap the size becomes 0, not negative. Pushing x = 80, width 50 inside a clip
    // from 0 to 100 gives x = 80, width 20.
    r = PixelRect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
  }
  clips_.push_back(r);
}

void UiDrawList::PopClip() {
  if (!clips_.empty()) clips_.pop_back();
}

std::optional<PixelRect> UiDrawList::CurrentClip() const {
  if (clips_.empty()) return std::nullopt;
  return clips_.back();
}

void UiDrawList::Clear() {
  quads_.clear();
  clips_.clear();
}

}  // namespace duckrail
