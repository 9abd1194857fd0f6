// UI: the overlay painters' quads drawn over the scene in one pass.

#include <epoxy/gl.h>

#include <array>

#include "engine/render/canvas_draw.h"
#include "engine/render/render_local.h"
#include "engine/render/screen.h"

namespace duckrail {

using namespace render_detail;

// The list is rebuilt from nothing for every frame. Quads are drawn in the order the painters add
// them, so a later painter covers an earlier one.
void RenderModule::Impl::PaintOverlay(glm::ivec2 size) {
  uiList.Clear();
  for (auto& [id, painter] : painters) painter(uiList, size);
}

void RenderModule::Impl::DrawUi(glm::ivec2 size) {
  PaintOverlay(size);
  const auto& quads = uiList.Quads();
  if (quads.empty()) return;
  stats.uiQuads = static_cast<int>(quads.size());

  glViewport(Screen::Origin().x, Screen::Origin().y, size.x, size.y);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glUseProgram(uiProgram.id);
  glUniform2f(uiProgram.screen, static_cast<float>(size.x), static_cast<float>(size.y));
  glBindVertexArray(uiVao);

  std::size_t start = 0;
  // A batch is an unbroken run of quads, so the drawing order survives. With sixteen slots, a quad
  // that brings a seventeenth texture ends the batch and opens the next. The first quad of a batch
  // always finds a free slot, so each round moves forward.
  while (start < quads.size()) {
    // Gather quads while at most kUiTextureSlots different textures are in use.
    std::array<TextureId, kUiTextureSlots> slots{};
    int used = 0;
    uiVertices.clear();
    uiIndices.clear();
    std::size_t end = start;
    for (; end < quads.size(); ++end) {
      const UiQuad& q = quads[end];
      int slot = -1;
      for (int i = 0; i < used; ++i) {
        if (slots[i] == q.texture) slot = i;
      }
      if (slot < 0) {
        if (used == kUiTextureSlots) break;
        slots[used] = q.texture;
        slot = used++;
      }
      // Counted within the batch, as the vertices are cleared for each one: its third quad has
      // base 8 and the indices 8, 9, 10, 8, 10, 11.
      const auto base = static_cast<std::uint32_t>(uiVertices.size() / kUiFloats);
      for (int c = 0; c < 4; ++c) {
        uiVertices.insert(uiVertices.end(),
                          {q.corners[c].x, q.corners[c].y, q.uvs[c].x, q.uvs[c].y, q.color.r,
                           q.color.g, q.color.b, q.color.a, static_cast<float>(slot)});
      }
      uiIndices.insert(uiIndices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    // Slot i goes to texture unit i, and the slot number travels with each vertex.
    for (int i = 0; i < used; ++i) {
      glActiveTexture(GL_TEXTURE0 + i);
      glBindTexture(GL_TEXTURE_2D, Texture(slots[i]));
    }
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVertices.size() * sizeof(float)),
                 uiVertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(uiIndices.size() * sizeof(std::uint32_t)),
                 uiIndices.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(uiIndices.size()), GL_UNSIGNED_INT, nullptr);
    DrawCall();
    start = end;
  }
  glBindVertexArray(0);
  // The loop leaves the last slot's unit active; back on unit 0, later texture binds do not land
  // there by accident.
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
}

}  // namespace duckrail
