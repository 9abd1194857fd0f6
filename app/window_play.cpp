#include "app/window_play.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "app/frame_pacer.h"
#include "app/runner.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/render/render_module.h"
#include "game/level/game_manager.h"
#include "game/player/first_person_controller.h"

namespace duckrail {
namespace {

// The refresh rate assumed when the display does not say.
constexpr int kDefaultRefresh = 60;

// Chooses the pacing and says which in the log; returns the limiter's rate (0 = none).
double ChoosePacing(RenderModule& renderer, double fpsCap) {
  if (fpsCap >= 0.0) {
    renderer.SetVsync(false);
    if (fpsCap > 0.0) {
      Log::Info("frame pacing: limiter at {} fps (--fps-cap)", fpsCap);
    } else {
      Log::Info("frame pacing: none (--fps-cap 0)");
    }
    return fpsCap;
  }
  const int reported = renderer.RefreshRate();
  const int refresh = reported > 0 ? reported : kDefaultRefresh;
  const float interval = renderer.MeasureSwapInterval(8);
  if (interval >= 0.75f / static_cast<float>(refresh)) {
    Log::Info("frame pacing: vsync at {} Hz", refresh);
    return 0.0;
  }
  Log::Info(
      "frame pacing: the display does not wait for vsync (a swap takes {:.2f} ms); "
      "limiter at {} fps",
      interval * 1e3f, refresh);
  return refresh;
}

void HandleWindowKeys(RenderModule& renderer) {
  // Pressed in this frame counts too: a quick Alt+Enter may come and go within one frame.
  const bool alt = Input::GetKey(keys::kLeftAlt) || Input::GetKey(keys::kRightAlt) ||
                   Input::GetKeyDown(keys::kLeftAlt) || Input::GetKeyDown(keys::kRightAlt);
  if (Input::GetKeyDown(keys::kF11) || (alt && Input::GetKeyDown(keys::kReturn))) {
    renderer.ToggleFullscreen();
  }
}

}  // namespace

void PlayInWindow(Runner& runner, const WindowPlayOptions& options) {
  Engine& engine = runner.GetEngine();
  RenderModule* renderer = engine.GetModule<RenderModule>();
  FramePacer pacer(renderer ? ChoosePacing(*renderer, options.fpsCap) : 0.0);
  float dt = pacer.EndFrame();
  for (int frame = 0; runner.WindowOpen() && (options.frames < 0 || frame < options.frames);
       ++frame) {
    runner.Step(dt);
    if (renderer) HandleWindowKeys(*renderer);
    if (options.afterFrame) options.afterFrame();
    dt = pacer.EndFrame();
  }
  Log::Info("session: {}", pacer.Summary());
  if (GameManager* gm = GameManager::instance.Get()) {
    const FirstPersonController* hunter = engine.ActiveScene().FindFirst<FirstPersonController>();
    Log::Info("session: level {}, shots fired {}, ducks hunted {}, hunter yaw {:.1f}",
              engine.ActiveScene().BuildIndex(), gm->UsedBulletAmount, gm->HuntedDuckAmount,
              hunter ? hunter->GetTransform().EulerAngles().y : 0.0f);
  }
}

std::vector<std::uint8_t> GameIcon(int size) {
  // A sky-blue disc with a white crosshair and a yellow duck's eye in the middle.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4, 0);
  constexpr int kSub = 4;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      glm::vec4 sum(0.0f);
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          const glm::vec2 p(((static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSub) /
                             static_cast<float>(size)) *
                                    2.0f -
                                1.0f,
                            ((static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSub) /
                             static_cast<float>(size)) *
                                    2.0f -
                                1.0f);
          const float d = glm::length(p);
          const glm::vec2 a = glm::abs(p);
          glm::vec4 c(0.0f);
          if (d <= 0.96f) c = {0.25f, 0.58f, 0.88f, 1.0f};
          const bool ring = d >= 0.52f && d <= 0.64f;
          const bool ticks = (a.x <= 0.06f && a.y >= 0.3f && a.y <= 0.85f) ||
                             (a.y <= 0.06f && a.x >= 0.3f && a.x <= 0.85f);
          if (ring || ticks) c = {1.0f, 1.0f, 1.0f, 1.0f};
          if (d <= 0.2f) c = {1.0f, 0.82f, 0.15f, 1.0f};
          sum += glm::vec4(glm::vec3(c) * c.a, c.a);
        }
      }
      sum /= static_cast<float>(kSub * kSub);
      const glm::vec3 colour = sum.a > 0.0f ? glm::vec3(sum) / sum.a : glm::vec3(0.0f);
      const std::size_t i = (static_cast<std::size_t>(y) * size + x) * 4;
      for (int k = 0; k < 3; ++k) rgba[i + k] = static_cast<std::uint8_t>(colour[k] * 255.0f);
      rgba[i + 3] = static_cast<std::uint8_t>(sum.a * 255.0f);
    }
  }
  return rgba;
}

}  // namespace duckrail
