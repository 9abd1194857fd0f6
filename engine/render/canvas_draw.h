// Screen-space 2D drawing for the UI: textures and a list of quads drawn over the 3D view.
//
// Coordinates are screen pixels with x to the right and y up from the bottom-left corner
// (the same as pointer positions and Camera::WorldToScreen). Texture images are given row by
// row from the TOP row down, and texture coordinates follow the image: u to the right, v down,
// (0, 0) = the image's top-left corner. A quad's top-left corner takes (u0, v0) and its
// bottom-right corner (u1, v1), so the default UvRect shows an image upright.
//
// Colours are straight (not premultiplied) RGBA in [0, 1]; a quad's colour multiplies its
// texture's texels. TextureId 0 (kWhiteTexture) is a plain white texel, for solid quads.
//
// Each frame the renderer hands a cleared UiDrawList to every overlay painter (see
// RenderModule::AddOverlayPainter) in the order they were added, after every 3D camera has
// drawn, and draws the quads in the order they were added (later quads on top), without depth
// test, alpha-blended. Up to eight different textures share one draw call; another draw call
// begins only when a ninth texture appears.
//
// Textures live in a process-wide store that works without a renderer (headless runs and
// tests can create, update and read them); a running renderer uploads new or changed
// textures before it draws.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

namespace duckrail {

/// A rectangle in screen pixels: (x, y) is its bottom-left corner, y up.
struct PixelRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

/// A rectangle in texture coordinates: (u0, v0) top-left, (u1, v1) bottom-right of the image.
struct UvRect {
  float u0 = 0.0f;
  float v0 = 0.0f;
  float u1 = 1.0f;
  float v1 = 1.0f;
};

/// Handle of a texture in the store; 0 is the built-in white texture.
using TextureId = std::uint32_t;
/// The built-in 1×1 white texture: solid colour quads.
inline constexpr TextureId kWhiteTexture = 0;

/// How a texture is sampled when scaled.
enum class TextureFilter { Linear, Nearest };

/// Creates a texture from `width`×`height` RGBA bytes (top row first); returns its id, or
/// kWhiteTexture (with a log line) when the size is not positive or `rgba` is null.
TextureId CreateTexture(int width, int height, const std::uint8_t* rgba,
                        TextureFilter filter = TextureFilter::Linear);
/// Replaces a texture's whole image (its size may change); false for an unknown id.
bool UpdateTexture(TextureId id, int width, int height, const std::uint8_t* rgba);
/// Replaces a `width`×`height` block whose top-left texel is (x, y) counted from the image's
/// top-left; false for an unknown id or a block outside the image.
bool UpdateTextureRegion(TextureId id, int x, int y, int width, int height,
                         const std::uint8_t* rgba);
/// Frees a texture; quads that still name it draw white. Unknown ids are ignored.
void DestroyTexture(TextureId id);
/// The size of a texture in texels; (0, 0) for an unknown id, (1, 1) for kWhiteTexture.
glm::ivec2 TextureSize(TextureId id);
/// The texture's RGBA bytes (top row first), or null for an unknown id. Valid until the next
/// change to that texture.
const std::uint8_t* TexturePixels(TextureId id);

/// One quad of the UI: four corners with their texture coordinates, a colour and a texture.
struct UiQuad {
  /// Corners in pixels: bottom-left, bottom-right, top-right, top-left.
  std::array<glm::vec2, 4> corners{};
  /// Texture coordinates of the same corners.
  std::array<glm::vec2, 4> uvs{};
  glm::vec4 color{1.0f};
  TextureId texture = kWhiteTexture;
};

/// The quads the UI draws this frame, in drawing order (later on top).
class UiDrawList {
 public:
  /// Adds an axis-aligned textured quad (clipped to the current clip rectangle).
  void AddQuad(const PixelRect& rect, const UvRect& uv, const glm::vec4& color,
               TextureId texture = kWhiteTexture);
  /// Adds an axis-aligned solid quad (clipped to the current clip rectangle).
  void AddRect(const PixelRect& rect, const glm::vec4& color);
  /// Adds a quad of any shape (e.g. rotated); corners bottom-left, bottom-right, top-right,
  /// top-left. Clipping only drops it when its bounds lie wholly outside the clip rectangle.
  void AddQuad(const std::array<glm::vec2, 4>& corners, const UvRect& uv, const glm::vec4& color,
               TextureId texture = kWhiteTexture);
  /// Adds a quad with its own texture coordinate at each corner (e.g. a radial fill's wedge);
  /// clipped like the quad of any shape.
  void AddQuad(const UiQuad& quad);

  /// Restricts later quads to `rect` (intersected with the current clip) until PopClip.
  void PushClip(const PixelRect& rect);
  /// Ends the innermost PushClip; ignored when none is open.
  void PopClip();
  /// The current clip rectangle, or none when drawing is unrestricted.
  std::optional<PixelRect> CurrentClip() const;

  /// The quads added so far, in order.
  const std::vector<UiQuad>& Quads() const { return quads_; }
  bool Empty() const { return quads_.empty(); }
  /// Removes every quad and clip rectangle.
  void Clear();

 private:
  std::vector<UiQuad> quads_;
  std::vector<PixelRect> clips_;
};

}  // namespace duckrail
