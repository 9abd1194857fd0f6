// Shadows: the sun's map, drawn from the casters around the camera's view.

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/render_local.h"

namespace duckrail {

using namespace render_detail;

glm::mat4 RenderModule::Impl::ShadowPass(const Camera& camera, const FrameLighting& lighting,
                                         float& texelWorld) {
  // A sphere around the part of the camera's view that shadows reach.
  const Transform& t = camera.GetTransform();
  const float reach = std::clamp(lighting.settings.shadowDistance, camera.nearClipPlane + 0.1f,
                                 camera.farClipPlane);
  std::array<glm::vec3, 8> corners;
  const float aspect = camera.Aspect();
  for (int i = 0; i < 8; ++i) {
    const float d = (i & 4) ? reach : camera.nearClipPlane;
    float hy = camera.orthographic ? camera.orthographicSize
                                   : std::tan(glm::radians(camera.fieldOfView) * 0.5f) * d;
    float hx = hy * aspect;
    corners[i] = t.Position() + t.Rotation() * glm::vec3((i & 1) ? hx : -hx, (i & 2) ? hy : -hy, d);
  }
  glm::vec3 centre(0.0f);
  for (const glm::vec3& c : corners) centre += c / 8.0f;
  float radius = 0.0f;
  for (const glm::vec3& c : corners) radius = std::max(radius, glm::length(c - centre));
  radius = std::ceil(radius);

  const glm::vec3 dir = lighting.direction;
  const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  const glm::mat4 lightView = glm::lookAt(glm::vec3(0.0f), dir, up);
  const glm::vec3 c = glm::vec3(lightView * glm::vec4(centre, 1.0f));
  // The texel size of a map whose square holds the sphere; the map is drawn only over the
  // rectangle that the view's corners cover as the light sees them (a narrow portrait view
  // leaves most of the square empty), snapped to whole texels so that shadows do not crawl as
  // the camera moves.
  texelWorld = 2.0f * radius / static_cast<float>(shadowSize);
  glm::vec2 low(std::numeric_limits<float>::max());
  glm::vec2 high(std::numeric_limits<float>::lowest());
  for (const glm::vec3& corner : corners) {
    const glm::vec2 p(lightView * glm::vec4(corner, 1.0f));
    low = glm::min(low, p);
    high = glm::max(high, p);
  }
  low = glm::floor(low / texelWorld) * texelWorld;
  const glm::ivec2 texels = glm::clamp(glm::ivec2(glm::ceil((high - low) / texelWorld)) + 1,
                                       glm::ivec2(1), glm::ivec2(shadowSize));
  shadowRect = texels;
  const glm::vec2 top = low + glm::vec2(texels) * texelWorld;
  const float behind = 60.0f;  // casters between the light and the view still cast
  const glm::mat4 proj =
      glm::ortho(low.x, top.x, low.y, top.y, -c.z - radius - behind, -c.z + radius);
  const glm::mat4 lightVp = proj * lightView;

  const auto planes = FrustumPlanes(lightVp);
  visible.clear();
  for (const DrawItem& item : items) {
    if (item.castShadows && !item.transparent && camera.cullingMask.Contains(item.layer) &&
        SphereVisible(planes, item.center, item.radius)) {
      visible.push_back(&item);
    }
  }
  std::sort(visible.begin(), visible.end(), [](const DrawItem* a, const DrawItem* b) {
    return a->shadowMesh->key < b->shadowMesh->key;
  });

  // The map drawn last still holds when the light's view and every caster in it stand as they
  // did (a paused game, a panel over a still scene, frames drawn again on request).
  nextShadowKey.assign(glm::value_ptr(lightVp), glm::value_ptr(lightVp) + 16);
  nextShadowKey.push_back(static_cast<float>(shadowRect.x));
  nextShadowKey.push_back(static_cast<float>(shadowRect.y));
  for (const DrawItem* item : visible) {
    nextShadowKey.push_back(static_cast<float>(item->shadowMesh->key));
    nextShadowKey.insert(nextShadowKey.end(), item->instance.begin(), item->instance.begin() + 16);
  }
  if (nextShadowKey == shadowKey) return lightVp;
  shadowKey.swap(nextShadowKey);

  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glViewport(0, 0, shadowRect.x, shadowRect.y);
  glDepthMask(GL_TRUE);
  // The whole map is cleared, not only the rectangle: a clear of a whole target is the driver's
  // fast path (a part of one is drawn as a quad), and the texels just past the rectangle, which
  // filtering at its edge reads, hold no depth left from an earlier frame.
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  glUseProgram(shadowProgram.id);
  glUniformMatrix4fv(shadowProgram.lightViewProj, 1, GL_FALSE, glm::value_ptr(lightVp));
  DrawInstances(visible, true);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glEnable(GL_CULL_FACE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return lightVp;
}

}  // namespace duckrail
