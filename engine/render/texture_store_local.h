// The renderer's view of the process-wide texture store (canvas_draw.h).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/canvas_draw.h"

namespace duckrail::render_detail {

/// One stored texture: its texels (top row first) and a version that moves on each change.
struct TextureRecord {
  int width = 0;
  int height = 0;
  TextureFilter filter = TextureFilter::Linear;
  std::vector<std::uint8_t> pixels;
  std::uint64_t version = 0;
};

/// The record of a texture, or null for an unknown id (kWhiteTexture has no record).
const TextureRecord* FindTexture(TextureId id);
/// Moves on whenever any texture is created, changed or destroyed.
std::uint64_t TextureStoreVersion();

}  // namespace duckrail::render_detail
