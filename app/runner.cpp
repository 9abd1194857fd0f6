#include "app/runner.h"

#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/storage/data_dir.h"
#include "engine/storage/prefs.h"
#include "game/register.h"

namespace duckrail {

void RegisterAllTypes() {
  static const bool registered = [] {
    RegisterGameTypes();
    return true;
  }();
  (void)registered;
}

Runner::Runner(RunnerOptions options) : options_(std::move(options)) {}

Runner::~Runner() {
  engine_.reset();
  if (prefs_) Prefs::SetCurrent(nullptr);
}

bool Runner::Start(std::string& error) {
  RegisterAllTypes();
  if (options_.seed) Random::Seed(*options_.seed);

  prefs_ = options_.inMemoryPrefs ? Prefs::OpenInMemory()
                                  : Prefs::OpenInDataDir(ResolveDataDir(options_.dataDir));
  Prefs::SetCurrent(prefs_.get());

  engine_ = std::make_unique<Engine>();
  input_ = &InstallInput(*engine_, std::make_unique<ScriptedInputSource>());
  Screen::SetSize(options_.width, options_.height);

  if (!InstallContent(*engine_, options_.contentDir, error)) return false;
  return true;
}

void Runner::StepFrames(int frames, float frameTime) {
  for (int i = 0; i < frames && !engine_->QuitRequested(); ++i) engine_->Step(frameTime);
}

bool Runner::WindowOpen() const {
  return windowed_ && !engine_->QuitRequested();
}

bool Runner::Screenshot(const std::filesystem::path&, std::string& error) {
  error = "this build has no renderer";
  return false;
}

}  // namespace duckrail
