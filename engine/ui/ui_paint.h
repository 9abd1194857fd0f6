// What widgets draw: textured quads in screen pixels, collected in drawing order. The UI module
// hands them to the renderer's canvas drawing; tests read them headless.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

namespace duckrail {

/// An RGBA image, 8 bits a channel, rows from the top row down.
struct UiBitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  /// The alpha of texel (x, y), counted from the top-left.
  std::uint8_t Alpha(int x, int y) const {
    return rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(x)) *
                    4 +
                3];
  }
};

/// Shared, immutable bitmap; null means plain white.
using UiBitmapRef = std::shared_ptr<const UiBitmap>;

/// One quad: corners bottom-left, bottom-right, top-right, top-left (a repeated corner makes a
/// triangle); texture coordinates with (0, 0) at the image's top-left.
struct UiPrimitive {
  std::array<glm::vec2, 4> corners{};
  std::array<glm::vec2, 4> uvs{};
  glm::vec4 color{1.0f};
  UiBitmapRef bitmap;
};

/// The quads of one frame, in drawing order (later ones on top).
class UiPainter {
 public:
  /// Adds a quad.
  void Add(const UiPrimitive& primitive) { primitives_.push_back(primitive); }
  const std::vector<UiPrimitive>& Primitives() const { return primitives_; }
  void Clear() { primitives_.clear(); }

 private:
  std::vector<UiPrimitive> primitives_;
};

}  // namespace duckrail
