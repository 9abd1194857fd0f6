/*
 * Drives the game for a test through one runner, built and started on first use and then kept
 * until the fixture is destroyed. Spawning and stepping both go through Game(), so options and
 * showTips must be set before any of them.
 */
#include "tests/support/scene_fixture.h"

#include "engine/content/templates.h"
#include "game/meta/progress_store.h"

namespace duckrail {

SceneFixture::SceneFixture() {
  options_.dataDir = dataDir.Path().string();
  options_.seed = 1234;
  Log::SetEcho(false);
}

SceneFixture::~SceneFixture() {
  // Destroyed while the echo is still off, so anything the runner logs on its way down is not
  // echoed.
  runner_.reset();
  Log::SetEcho(true);
}

Runner& SceneFixture::Game() {
  if (!runner_) {
    runner_ = std::make_unique<Runner>(options_);
    std::string error;
    // Records a failure without stopping the test; the runner is kept and returned, and later
    // calls do not retry the start.
    if (!runner_->Start(error)) ADD_FAILURE() << "the game did not start: " << error;
    if (!showTips) {
      for (const char* tip : {"Egg", "Swimmer", "Barricade", "Boss"}) {
        progress::MarkTipSeen(runner_->GetPrefs(), tip);
      }
    }
  }
  return *runner_;
}

bool SceneFixture::LoadScene(int buildIndex) {
  return GetEngine().LoadSceneNow(buildIndex);
}

SceneObject* SceneFixture::Spawn(const std::string& templateName, glm::vec3 position,
                                 glm::quat rotation) {
  Game();
  const Template* t = Templates::Load(templateName);
  if (!t) {
    ADD_FAILURE() << "no template named \"" << templateName << "\"";
    return nullptr;
  }
  return duckrail::Spawn(*t, position, rotation);
}

void SceneFixture::Step(float frameTime, int frames) {
  Game().StepFrames(frames, frameTime);
}

void SceneFixture::StepSeconds(float seconds, float frameTime) {
  // Rounds up to whole frames; the small subtraction absorbs float error, so a quotient of
  // 30.00001 gives 30 frames, not 31, while 30.5 gives 31.
  const int frames = static_cast<int>(std::ceil(seconds / frameTime - 1e-4f));
  Step(frameTime, frames);
}

}  // namespace duckrail
