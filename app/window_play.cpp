#include "app/window_play.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "app/frame_loop.h"
#include "app/frame_pacer.h"
#include "app/runner.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/render/render_module.h"
#include "game/level/game_manager.h"
#include "game/player/first_person_controller.h"
#include "game/ui/pause_menu.h"

namespace duckrail {
namespace {

// The refresh rate assumed when the display does not say.
constexpr int kDefaultRefresh = 60;

// How many presents of the game's own frames show whether the display waits for vsync, and
// how many shown frames go first (their first draws build the driver's shader variants).
constexpr int kProbeFrames = 8;
constexpr int kProbeSkip = 2;

// Without a cap the game's first frames run unpaced while their presents are timed: the player
// sees the game at once instead of a run of empty frames. Presents that come near the refresh
// period apart are vsync's doing (or frames too slow to need pacing), so the probe keeps
// watching; once they come quicker, the display does not wait and the limiter takes over.
class PacingProbe {
 public:
  explicit PacingProbe(RenderModule& renderer) : renderer_(renderer) {}

  // After each frame: true (once) when the limiter should start, with `cap` set.
  bool Decided(double& cap) {
    if (done_ || !renderer_.SceneShown()) return false;
    if (refresh_ == 0) {
      // Asked only now: before the first frame the window may still have been opening.
      const int reported = renderer_.RefreshRate();
      refresh_ = reported > 0 ? reported : kDefaultRefresh;
    }
    if (skipped_ < kProbeSkip) {
      ++skipped_;
      return false;
    }
    intervals_[next_++ % kProbeFrames] = renderer_.LastSwapInterval();
    if (next_ < kProbeFrames) return false;
    const std::vector<float> recent(intervals_.begin(), intervals_.end());
    cap = CapForSwapIntervals(recent, refresh_);
    if (cap == 0.0) {
      if (next_ == kProbeFrames) {
        Log::Info(
            "frame pacing: vsync at {} Hz, or frames slower than the display; the limiter starts "
            "if they get quicker",
            refresh_);
      }
      return false;
    }
    done_ = true;
    std::vector<float> sorted = recent;
    std::sort(sorted.begin(), sorted.end());
    Log::Info(
        "frame pacing: the display does not wait for vsync (a swap takes {:.2f} ms); "
        "limiter at {} fps",
        sorted[sorted.size() / 2] * 1e3f, refresh_);
    return true;
  }

 private:
  RenderModule& renderer_;
  int refresh_ = 0;  // Hz, once a frame is shown
  std::array<float, kProbeFrames> intervals_{};
  int next_ = 0;
  int skipped_ = 0;
  bool done_ = false;
};

void HandleWindowKeys(RenderModule& renderer) {
  // Pressed in this frame counts too: a quick Alt+Enter may come and go within one frame.
  const bool alt = Input::GetKey(keys::kLeftAlt) || Input::GetKey(keys::kRightAlt) ||
                   Input::GetKeyDown(keys::kLeftAlt) || Input::GetKeyDown(keys::kRightAlt);
  if (Input::GetKeyDown(keys::kF11) || (alt && Input::GetKeyDown(keys::kReturn))) {
    renderer.ToggleFullscreen();
  }
}

// "level N, shots fired S, ducks hunted D, hunter yaw Y"; empty outside a level.
std::string PlayState(Engine& engine) {
  GameManager* gm = GameManager::instance.Get();
  if (!gm) return {};
  const FirstPersonController* hunter = engine.ActiveScene().FindFirst<FirstPersonController>();
  return fmt::format("level {}, shots fired {}, ducks hunted {}, hunter yaw {:.1f}",
                     engine.ActiveScene().BuildIndex(), gm->UsedBulletAmount, gm->HuntedDuckAmount,
                     hunter ? hunter->GetTransform().EulerAngles().y : 0.0f);
}

// The session's summary in the log, when its window closes.
void EndSession(Runner& runner, const FramePacer& pacer) {
  Log::Info("session: {}", pacer.Summary());
  if (const std::string state = PlayState(runner.GetEngine()); !state.empty()) {
    Log::Info("session: {}", state);
  }
}

}  // namespace

double CappedPacing(RenderModule& renderer, double fpsCap) {
  renderer.SetVsync(false);
  if (fpsCap > 0.0) {
    Log::Info("frame pacing: limiter at {} fps (--fps-cap)", fpsCap);
  } else {
    Log::Info("frame pacing: none (--fps-cap 0)");
  }
  return fpsCap;
}

void PlayInWindow(std::shared_ptr<Runner> runner, WindowPlayOptions options) {
  // What the frames use lives with the loop: in the browser the loop outlives this call.
  struct Session {
    std::shared_ptr<Runner> runner;
    WindowPlayOptions options;
    RenderModule* renderer = nullptr;
    std::optional<FramePacer> pacer;
    std::optional<PacingProbe> probe;
    float dt = 0.0f;
    int frame = 0;
  };
  auto session = std::make_shared<Session>();
  session->runner = std::move(runner);
  session->options = std::move(options);
  RenderModule* renderer = session->runner->GetEngine().GetModule<RenderModule>();
  session->renderer = renderer;
  const bool capped = session->options.fpsCap >= 0.0;
  if (FrameLoopPacedByDisplay()) {
    if (renderer) Log::Info("frame pacing: the page's display refresh");
    session->pacer.emplace(0.0);
  } else {
    session->pacer.emplace(renderer && capped ? CappedPacing(*renderer, session->options.fpsCap)
                                              : 0.0);
    if (renderer && !capped) session->probe.emplace(*renderer);
  }
  session->dt = session->pacer->EndFrame();
  SetStateProbe([runner = session->runner.get()] {
    const PauseMenu* pause = PauseMenu::instance.Get();
    return PlayState(runner->GetEngine()) + (pause && pause->IsPaused() ? ", paused" : "");
  });
  RunFrameLoop([session] {
    Session& s = *session;
    if (!s.runner->WindowOpen() || (s.options.frames >= 0 && s.frame >= s.options.frames)) {
      SetStateProbe({});
      EndSession(*s.runner, *s.pacer);
      return false;
    }
    s.runner->Step(s.dt);
    if (s.renderer) HandleWindowKeys(*s.renderer);
    if (s.options.afterFrame) s.options.afterFrame();
    double cap = 0.0;
    if (s.probe && s.probe->Decided(cap)) s.pacer->SetCap(cap);
    s.dt = s.pacer->EndFrame();
    ++s.frame;
    return true;
  });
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
