#include "tests/support/scene_fixture.h"

#include <random>

#include "engine/content/templates.h"

namespace duckrail {

TempDir::TempDir() {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("duckrail-test-" + std::to_string(rd()));
    std::error_code ec;
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

SceneFixture::SceneFixture() {
  options_.dataDir = dataDir.Path().string();
  options_.seed = 1234;
  Log::SetEcho(false);
}

SceneFixture::~SceneFixture() {
  runner_.reset();
  Log::SetEcho(true);
}

Runner& SceneFixture::Game() {
  if (!runner_) {
    runner_ = std::make_unique<Runner>(options_);
    std::string error;
    if (!runner_->Start(error)) ADD_FAILURE() << "the game did not start: " << error;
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
  const int frames = static_cast<int>(std::ceil(seconds / frameTime - 1e-4f));
  Step(frameTime, frames);
}

}  // namespace duckrail
