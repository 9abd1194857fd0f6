// Fuzz target: one content file, read as a scene of the game's own content folder. The bytes go
// through the reader, the expansion and check of the scene against the game's templates, the
// folder checks of `--validate`; a scene the checks accept is built into a headless game and run
// for a few frames.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/runner.h"
#include "engine/content/content.h"
#include "engine/content/content_local.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

using namespace duckrail;

namespace {

constexpr int kFrames = 3;

struct Setup {
  Setup() {
    Log::SetEcho(false);
    RegisterAllTypes();
    RunnerOptions options;
    options.inMemoryPrefs = true;
    options.seed = 1;
    runner = std::make_unique<Runner>(options);
    std::string error;
    if (!runner->Start(error)) __builtin_trap();
  }
  std::unique_ptr<Runner> runner;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Kept for the whole run and never destroyed: the engine's own statics may go first at exit.
  static Setup& setup = *new Setup;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string shown = "content/scenes/Fuzz.json";
  std::vector<std::string> faults;
  std::shared_ptr<const Json> doc = ParseContentJson(text, shown, faults);
  if (!doc) return 0;
  std::unique_ptr<content::ExpandedTree> tree =
      content::RunLibrary().ExpandScene(doc, shown, faults);
  if (!tree) return 0;
  ContentFile scene{ContentFile::Kind::Scene, shown, "Fuzz", 1, doc, {}};
  scene.root = ContentNode::Of(tree->root.get());
  if (!CheckScene(scene).empty()) return 0;

  Engine& engine = setup.runner->GetEngine();
  engine.LoadSceneNow(0);
  content::BuildTree(*tree, engine.ActiveScene(), nullptr, nullptr, nullptr);
  setup.runner->StepFrames(kFrames, 1.0f / 60.0f);
  return 0;
}
