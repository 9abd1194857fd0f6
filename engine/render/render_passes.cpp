// Passes: one frame from the lighting it is drawn in, through every camera's sky, meshes
// and particles, to the UI and the hand-over to the driver.

#include "engine/render/gl.h"

#include <algorithm>
#include <cstring>
#include <span>

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/media/sdl_library.h"
#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/render/particles.h"
#include "engine/render/render_local.h"
#include "engine/render/screen.h"
#include "engine/render/texture_store_local.h"

namespace duckrail {

using namespace render_detail;

// Only the first enabled light counts: the loop breaks after one round, so further lights change
// nothing. Without a light, or without enabled RenderSettings, the matching fields keep
// FrameLighting's defaults.
FrameLighting RenderModule::Impl::CollectLighting(Scene& scene) {
  FrameLighting l;
  for (Light* light : scene.Enabled<Light>()) {
    l.hasLight = true;
    l.direction = glm::normalize(light->GetTransform().Forward());
    l.color = Rgb(light->color) * light->intensity;
    // Asking for shadows is not enough: ShadowPass divides by shadowSize, so a map of size zero
    // has to turn them off here.
    l.shadows = light->shadows && shadowSize > 0;
    // Kept within 0 to 1 because the mesh shader uses it as a mix weight: a strength of 1.4 counts
    // as 1.0, and anything below 0 as no shadow.
    l.shadowStrength = l.shadows ? std::clamp(light->shadowStrength, 0.0f, 1.0f) : 0.0f;
    break;
  }
  if (const auto settings = scene.Enabled<RenderSettings>(); !settings.empty()) {
    l.settings = settings[0]->ToEnvironment();
  }
  return l;
}

// Leaves the given program current, texture unit 0 active and the shadow map bound to it. The
// uniforms belong to one program, so DrawCamera has to call this once for each mesh program.
void RenderModule::Impl::SetMeshUniforms(const MeshProgram& program, const FrameLighting& lighting,
                                         const glm::mat4& viewProj, const glm::mat4& lightVp,
                                         const glm::vec3& eye, float texelWorld) {
  const Environment& s = lighting.settings;
  glUseProgram(program.id);
  glUniformMatrix4fv(program.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniformMatrix4fv(program.lightViewProj, 1, GL_FALSE, glm::value_ptr(lightVp));
  glUniform3fv(program.cameraPos, 1, glm::value_ptr(eye));
  // One and a half shadow texels, in world units. The vertex shader moves the point it looks up in
  // the shadow map this far along the normal, so that a lit surface does not shadow itself. With
  // texels 0.04 wide, the shift is 0.06.
  glUniform1f(program.normalOffset, texelWorld * 1.5f);
  glUniform3fv(program.lightDir, 1, glm::value_ptr(lighting.direction));
  glUniform3fv(program.lightColor, 1, glm::value_ptr(lighting.color));
  glUniform3fv(program.ambientSky, 1, glm::value_ptr(Rgb(s.ambientSkyColor)));
  glUniform3fv(program.ambientGround, 1, glm::value_ptr(Rgb(s.ambientGroundColor)));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadowTexture);
  glUniform1i(program.shadowMap, 0);
  glUniform1f(program.shadowStrength, lighting.shadows ? lighting.shadowStrength : 0.0f);
  glUniform1f(program.shadowBias, 0.0005f);
  // The share of the map that ShadowPass filled: a rectangle of 1024 by 2048 texels in a map of
  // 2048 gives (0.5, 1.0). The fragment shader scales its lookup by this. Without a map the extent
  // is zero instead of a division by zero.
  const glm::vec2 extent =
      shadowSize > 0 ? glm::vec2(shadowRect) / static_cast<float>(shadowSize) : glm::vec2(0.0f);
  glUniform2f(program.shadowExtent, extent.x, extent.y);
  // The shader multiplies by the inverse of the span, so the span must not reach zero. Fog from 20
  // to 60 sends 1/40, and a point 40 away is half fogged. If the end is at or before the start,
  // the fog sets in almost at once past fogStart.
  const float fogSpan = std::max(s.fogEnd - s.fogStart, 1e-3f);
  glUniform3fv(program.fogColor, 1, glm::value_ptr(Rgb(s.fogColor)));
  glUniform3f(program.fog, s.fogStart, 1.0f / fogSpan, s.fog ? 1.0f : 0.0f);
}

// Needs items filled by CollectItems, and items must not change while this runs, because visible
// holds pointers into it. ShadowPass uses the same visible list, so its draw has to be finished
// before the first camera refills it.
void RenderModule::Impl::DrawCamera(const Camera& camera, const FrameLighting& lighting,
                                    const glm::mat4& lightVp, float texelWorld, Scene& scene) {
  const PixelRect vp = camera.PixelViewport();
  // The camera's rectangle is relative to the picture, and the origin moves it past the left
  // letterbox bar into window pixels.
  const GLint x = static_cast<GLint>(std::lround(vp.x)) + Screen::Origin().x;
  const GLint y = static_cast<GLint>(std::lround(vp.y)) + Screen::Origin().y;
  const GLsizei w = static_cast<GLsizei>(std::lround(vp.width));
  const GLsizei h = static_cast<GLsizei>(std::lround(vp.height));
  if (w <= 0 || h <= 0) return;
  ++stats.cameras;
  glViewport(x, y, w, h);
  // glClear ignores the viewport but obeys the scissor box, so this is what keeps one camera's
  // clear from wiping the pictures of others beside it.
  glScissor(x, y, w, h);
  glEnable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  const Environment& s = lighting.settings;
  const glm::mat4 viewProj = camera.ViewProjection();
  switch (camera.clearFlags) {
    case CameraClear::Skybox:
      // The sky is drawn after the opaque meshes, only where they left the far depth.
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClear::SolidColor:
      glClearColor(camera.backgroundColor.r, camera.backgroundColor.g, camera.backgroundColor.b,
                   1.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClear::Depth:
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClear::Nothing:
      break;
  }
  glEnable(GL_DEPTH_TEST);
  // The sky lies exactly at the far depth, the value the clear leaves behind. With GL_LESS it
  // would fail the test on every untouched pixel.
  glDepthFunc(GL_LEQUAL);

  const auto planes = FrustumPlanes(viewProj);
  visible.clear();
  // An item must pass the layer mask, then the sphere test, then HidesNear, which gets the model
  // matrix from the first 16 floats of the instance.
  for (const DrawItem& item : items) {
    if (camera.cullingMask.Contains(item.layer) &&
        SphereVisible(planes, item.center, item.radius) &&
        !camera.HidesNear(glm::make_mat4(item.instance.data()), item.mesh->boundsMin,
                          item.mesh->boundsMax)) {
      visible.push_back(&item);
    }
  }
  const glm::vec3 eye = camera.GetTransform().Position();
  // Opaque items come first, which the split below relies on, and items of one mesh end up side by
  // side. Within a mesh, opaque items go smooth before faceted and then near to far, so that near
  // surfaces spare the shading of what they hide. Transparent items of one mesh compare equal.
  std::sort(visible.begin(), visible.end(), [&](const DrawItem* a, const DrawItem* b) {
    if (a->transparent != b->transparent) return b->transparent;
    if (a->mesh->key != b->mesh->key) return a->mesh->key < b->mesh->key;
    if (a->transparent) return false;
    if (a->Faceted() != b->Faceted()) return b->Faceted();
    return glm::dot(a->center - eye, a->center - eye) < glm::dot(b->center - eye, b->center - eye);
  });

  // The order matters: the second call leaves meshProgram current for DrawInstances. The sky
  // branch switches programs and puts meshProgram back for the same reason.
  SetMeshUniforms(facetedProgram, lighting, viewProj, lightVp, eye, texelWorld);
  SetMeshUniforms(meshProgram, lighting, viewProj, lightVp, eye, texelWorld);
  // With no transparent item this is the end of the list, so the opaque part is everything and the
  // second draw gets an empty span.
  const auto firstTransparent = std::find_if(
      visible.begin(), visible.end(), [](const DrawItem* item) { return item->transparent; });
  const std::span<const DrawItem* const> all(visible);
  const auto opaqueCount = static_cast<std::size_t>(firstTransparent - visible.begin());
  DrawInstances(all.first(opaqueCount), false);
  // The sky goes in before the transparent meshes, so that it is already there behind them.
  if (camera.clearFlags == CameraClear::Skybox) {
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glUseProgram(skyProgram.id);
    glUniformMatrix4fv(skyProgram.invViewProj, 1, GL_FALSE, glm::value_ptr(glm::inverse(viewProj)));
    glUniform3fv(skyProgram.top, 1, glm::value_ptr(Rgb(s.skyTopColor)));
    glUniform3fv(skyProgram.horizon, 1, glm::value_ptr(Rgb(s.skyHorizonColor)));
    glUniform3fv(skyProgram.bottom, 1, glm::value_ptr(Rgb(s.skyBottomColor)));
    // The sky's vertex shader makes its three corners from gl_VertexID and reads no attributes,
    // but a core profile still refuses to draw without a vertex array bound.
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    DrawCall();
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glUseProgram(meshProgram.id);
  }
  DrawInstances(all.subspan(opaqueCount), false);

  DrawParticles(camera, lighting, scene);
  glDisable(GL_SCISSOR_TEST);
}

// Writes one record of floats per particle into unsorted and sorts only small pairs of depth and
// offset; the records are then copied once, in draw order. Both lists are members, so their memory
// is reused from camera to camera.
void RenderModule::Impl::DrawParticles(const Camera& camera, const FrameLighting& lighting,
                                       Scene& scene) {
  const Transform& ct = camera.GetTransform();
  const glm::vec3 eye = ct.Position();
  const glm::vec3 forward = ct.Forward();
  std::vector<Sorted>& order = particleOrder;
  std::vector<float>& unsorted = particleScratch;
  order.clear();
  unsorted.clear();
  for (ParticleSystem* system : scene.Enabled<ParticleSystem>()) {
    if (!camera.cullingMask.Contains(system->Owner().Layer())) continue;
    const float look = system->look == ParticleLook::Disc ? 1.0f : 0.0f;
    for (const Particle& p : system->Particles()) {
      const glm::vec3 pos = system->WorldPosition(p);
      const glm::vec4 color = system->CurrentColor(p);
      // The depth is measured along the view direction, not as a distance. The offset is read
      // before the record is appended, so it marks the record's first float: 0, 12, 24 and so on.
      order.push_back({glm::dot(pos - eye, forward), unsorted.size()});
      unsorted.insert(unsorted.end(),
                      {pos.x, pos.y, pos.z, system->CurrentSize(p), color.r, color.g, color.b,
                       color.a, glm::radians(p.rotation), look, 0.0f, 0.0f});
    }
  }
  if (order.empty()) return;
  // Farthest first: the particles blend over one another and write no depth, so the draw order
  // alone decides which one lies on top.
  std::sort(order.begin(), order.end(),
            [](const Sorted& a, const Sorted& b) { return a.depth > b.depth; });
  // Four vertices a particle, its two triangles those of the strip of its corners: one draw
  // without instances (which software GL pays for one by one).
  particleData.resize(order.size() * 4 * kParticleFloats);
  // All four vertices of a particle are the same record. The vertex shader tells the corners apart
  // by the two lowest bits of gl_VertexID, which works because particle i starts at vertex 4 * i.
  for (std::size_t i = 0; i < order.size(); ++i) {
    for (std::size_t c = 0; c < 4; ++c) {
      std::memcpy(particleData.data() + (i * 4 + c) * kParticleFloats,
                  unsorted.data() + order[i].offset, kParticleFloats * sizeof(float));
    }
  }
  glBindVertexArray(particleVao);
  // The indices depend only on the number of particles, so they are rebuilt only when that
  // outgrows the buffer. Capacity at least doubles: from 100, a need of 130 gives 200 and a need
  // of 500 gives 500. The element buffer binding belongs to the vertex array, so particleVao must
  // be bound before the upload.
  if (order.size() > particleIndexCapacity) {
    particleIndexCapacity = std::max(order.size(), 2 * particleIndexCapacity);
    std::vector<std::uint32_t> indices;
    indices.reserve(particleIndexCapacity * 6);
    // Particle 1 has b = 4 and gets the triangles 4, 5, 6 and 6, 5, 7.
    for (std::uint32_t b = 0; b < particleIndexCapacity * 4; b += 4) {
      indices.insert(indices.end(), {b, b + 1, b + 2, b + 2, b + 1, b + 3});
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
  }
  glBindBuffer(GL_ARRAY_BUFFER, particleBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleData.size() * sizeof(float)),
               particleData.data(), GL_STREAM_DRAW);
  glUseProgram(particleProgram.id);
  glUniformMatrix4fv(particleProgram.viewProj, 1, GL_FALSE,
                     glm::value_ptr(camera.ViewProjection()));
  glUniform3fv(particleProgram.right, 1, glm::value_ptr(ct.Right()));
  glUniform3fv(particleProgram.up, 1, glm::value_ptr(ct.Up()));
  glUniform3fv(particleProgram.cameraPos, 1, glm::value_ptr(eye));
  const Environment& s = lighting.settings;
  glUniform3fv(particleProgram.fogColor, 1, glm::value_ptr(Rgb(s.fogColor)));
  // Packed as in SetMeshUniforms, so that particles and meshes at one distance fade alike.
  glUniform3f(particleProgram.fog, s.fogStart, 1.0f / std::max(s.fogEnd - s.fogStart, 1e-3f),
              s.fog ? 1.0f : 0.0f);
  // The depth test stays on, so meshes still hide particles; only depth writes are off, so that
  // overlapping particles do not cut into each other. The state is put back after the draw because
  // the next camera's depth clear needs the write mask.
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(order.size() * 6), GL_UNSIGNED_INT, nullptr);
  DrawCall();
  stats.particles += static_cast<int>(order.size());
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
}

// Sets the screen's origin and size before any pass, since DrawCamera and DrawUi read them. It
// does not swap buffers, and ReadScreen reads the pixels back right after it returns.
void RenderModule::Impl::DrawFrame() {
  Sdl().SDL_GL_MakeCurrent(window, context);
  int w = 0;
  int h = 0;
  Sdl().SDL_GL_GetDrawableSize(window, &w, &h);
  const int windowWidth = w;
  glm::ivec2 origin(0);
  // Compares the two aspect ratios by cross-multiplying, in long and without rounding. A window of
  // 1920 by 1080 with a 1080 by 1920 picture gets an inner width of 607 and an origin of 656. A
  // window narrower than the picture gets no bars.
  if (options.letterbox && options.width > 0 && options.height > 0 &&
      static_cast<long>(w) * options.height > static_cast<long>(h) * options.width) {
    // Wider than the picture: bars left and right.
    const int inner =
        std::max(1, static_cast<int>(static_cast<long>(h) * options.width / options.height));
    origin.x = (w - inner) / 2;
    w = inner;
  }
  Screen::SetOrigin(origin.x, origin.y);
  Screen::SetSize(w, h);
  stats = {};

  // Free the GL side of textures that left the store.
  if (textureStoreVersion != render_detail::TextureStoreVersion()) {
    textureStoreVersion = render_detail::TextureStoreVersion();
    // The GL name is deleted before its entry goes, and erase returns the next entry, so the loop
    // steps forward only when it keeps one.
    for (auto it = textures.begin(); it != textures.end();) {
      if (render_detail::FindTexture(it->first) == nullptr) {
        glDeleteTextures(1, &it->second.name);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
  }

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, windowWidth, h);
  // A scissor box or a closed depth mask left on would limit the clear. It has to cover the whole
  // window, because that is what paints the letterbox bars black.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // The view mirrors z (the world's +z forward is GL's -z), so outward faces wind clockwise.
  glFrontFace(GL_CW);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  drewScene = false;
  if (Engine* engine = Engine::CurrentOrNull()) {
    Scene& scene = engine->ActiveScene();
    const std::vector<Camera*> cameras = Camera::AllInDrawOrder();
    drewScene = !cameras.empty();
    if (drewScene) {
      // Must come before ShadowPass and DrawCamera, which both pick from items.
      CollectItems(scene);
      const FrameLighting lighting = CollectLighting(scene);
      glm::mat4 lightVp(1.0f);
      float texelWorld = 0.0f;
      // One map serves all cameras, fitted to the main camera or, without one, to the first in
      // draw order. If the pass is skipped, the identity matrix does no harm: at strength zero the
      // mesh shader never reads the map.
      if (lighting.shadows && lighting.shadowStrength > 0.0f) {
        const Camera* main = Camera::Main();
        lightVp = ShadowPass(main ? *main : *cameras.front(), lighting, texelWorld);
      }
      for (const Camera* camera : cameras) {
        DrawCamera(*camera, lighting, lightVp, texelWorld, scene);
      }
    }
  }
  DrawUi({w, h});
  ThrottleFrames();
}

void RenderModule::Impl::ThrottleFrames() {
  // The driver may queue frames without bound when nothing presents them (an offscreen
  // surface, no shadow map that the next frame must wait for), and each queued frame keeps the
  // buffers it uploaded. Hand this frame over, then wait until the one before it is done: at
  // most one frame stays in flight, as a presenting swap chain would allow.
  GLsync done = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  glFlush();
  // The first frame has no earlier fence and does not wait; the second waits for the first, and so
  // on. The wait ends after kFenceWaitNs at the latest, and the fence is deleted either way.
  if (frameFence) {
    glClientWaitSync(frameFence, GL_SYNC_FLUSH_COMMANDS_BIT, render_detail::kFenceWaitNs);
    glDeleteSync(frameFence);
  }
  frameFence = done;
}

}  // namespace duckrail
