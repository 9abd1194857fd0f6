// The level mutation pass of the fuzzing: copies of the game's content with one change each to a
// level scene or a template the levels are built from (a field, a component or an object
// deleted, duplicated, given a value of another type, or zeroed). Each copy goes through
// `--validate`'s checks; a copy they pass is played by the perfect bot, and a level it cannot
// finish (no win or loss within the session's stuck guard, nothing to play, a load the game
// refuses) is a finding: the checks let through a level nobody can finish.
//
//     level_mutants CONTENT_DIR SECONDS [FIRST_SEED] [FINDINGS_DIR]
//
// Mutant n is made from seed FIRST_SEED + n alone, so a finding is made again from its seed.
// Exits 1 on a finding (the mutated file is left in FINDINGS_DIR), 0 when the time is up.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/runner.h"
#include "autoplay/hunter_bot.h"
#include "autoplay/level_run.h"
#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/storage/prefs.h"

using namespace duckrail;
namespace fs = std::filesystem;
using Doc = nlohmann::ordered_json;

namespace {

/// The templates the levels are built from, besides the level scenes themselves.
constexpr const char* kTemplates[] = {"Hunter",     "Platform Container", "Platform",  "Duck",
                                      "Water Duck", "Boss Duck",          "Pattern 1", "UI"};
/// Frames of the stuck guard (900 s at 60 frames per second), as the autoplay session has it.
constexpr int kLongestRunFrames = 900 * 60;
constexpr float kFrame = 1.0f / 60.0f;

/// One place in a document a mutation can act on: a member of an object or an element of an
/// array, and what it is (a component, an object of a tree, a field).
struct Site {
  Doc* parent;
  std::string key;    // the member's name, for an object parent
  std::size_t index;  // the element's place, for an array parent
  std::string path;   // for the messages: "/objects/6/overrides/Platforms"
};

void CollectSites(Doc& node, const std::string& path, std::vector<Site>& sites) {
  if (node.is_object()) {
    for (auto it = node.begin(); it != node.end(); ++it) {
      const std::string at = path + "/" + it.key();
      sites.push_back({&node, it.key(), 0, at});
      CollectSites(it.value(), at, sites);
    }
  } else if (node.is_array()) {
    for (std::size_t i = 0; i < node.size(); ++i) {
      const std::string at = path + "/" + std::to_string(i);
      sites.push_back({&node, {}, i, at});
      CollectSites(node[i], at, sites);
    }
  }
}

Doc& At(const Site& site) {
  return site.parent->is_object() ? (*site.parent)[site.key] : (*site.parent)[site.index];
}

/// A value of another type than `value` has.
Doc Retyped(const Doc& value, std::mt19937& random) {
  const Doc choices[] = {Doc("x"),     Doc(1),        Doc(-1.5),   Doc(true),
                         Doc::array(), Doc::object(), Doc(nullptr)};
  for (;;) {
    const Doc& pick = choices[random() % std::size(choices)];
    if (pick.type() != value.type()) return pick;
  }
}

/// Zero of the value's own type: 0, false, "", an empty array or object.
Doc Zeroed(const Doc& value) {
  switch (value.type()) {
    case Doc::value_t::number_integer:
    case Doc::value_t::number_unsigned:
      return 0;
    case Doc::value_t::number_float:
      return 0.0;
    case Doc::value_t::boolean:
      return false;
    case Doc::value_t::string:
      return "";
    case Doc::value_t::array:
      return Doc::array();
    case Doc::value_t::object:
      return Doc::object();
    default:
      return 0;
  }
}

/// Applies one mutation to `doc`; returns what it did.
std::string Mutate(Doc& doc, std::mt19937& random) {
  std::vector<Site> sites;
  CollectSites(doc, "", sites);
  if (sites.empty()) return "nothing to change";
  const Site site = sites[random() % sites.size()];
  Doc& value = At(site);
  switch (random() % 4) {
    case 0:  // delete
      if (site.parent->is_object()) {
        site.parent->erase(site.key);
      } else {
        site.parent->erase(site.index);
      }
      return "deleted " + site.path;
    case 1:  // duplicate
      if (site.parent->is_array()) {
        const Doc copy = value;
        site.parent->insert(site.parent->begin() + static_cast<std::ptrdiff_t>(site.index), copy);
        return "duplicated " + site.path;
      }
      [[fallthrough]];
    case 2: {  // retype
      const Doc other = Retyped(value, random);
      value = other;
      return "retyped " + site.path + " as " + other.dump();
    }
    default:
      value = Zeroed(value);
      return "zeroed " + site.path;
  }
}

/// Plays `level` of the content at `dir` with the perfect bot: empty when it won or lost, else
/// how it failed.
std::string PlayLevel(const fs::path& dir, int level) {
  RunnerOptions options;
  options.contentDir = dir;
  options.inMemoryPrefs = true;
  options.seed = 1;
  Runner runner(options);
  std::string error;
  if (!runner.Start(error)) return "the game does not start: " + error;
  runner.GetPrefs().SetInt("LEVEL", level);
  Engine& engine = runner.GetEngine();
  if (!engine.LoadSceneNow(level) || !engine.LoadFailure().empty()) {
    return "the game refuses to load it: " + engine.LoadFailure();
  }
  BotOptions botOptions;
  botOptions.kind = BotKind::Perfect;
  botOptions.seed = 1;
  botOptions.frameTime = kFrame;
  HunterBot bot(*runner.Script(), botOptions);
  LevelRunWatcher watcher;
  int quiet = 0;
  for (int frame = 0; quiet < kLongestRunFrames; ++frame) {
    bot.Think();
    runner.Step(kFrame);
    if (!engine.LoadFailure().empty()) return "a scene load failed: " + engine.LoadFailure();
    switch (watcher.AfterFrame()) {
      case LevelRunWatcher::Event::Finished:
        if (watcher.Finished().result == "won" || watcher.Finished().result == "lost") return {};
        return "the run ended without a result";
      case LevelRunWatcher::Event::Empty:
        return "the level has nothing to play";
      case LevelRunWatcher::Event::Started:
        quiet = 0;
        break;
      case LevelRunWatcher::Event::None:
        ++quiet;
        break;
    }
  }
  return "the perfect bot is stuck: no win or loss in 900 s of play";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: level_mutants CONTENT_DIR SECONDS [FIRST_SEED] [FINDINGS_DIR]\n");
    return 2;
  }
  const fs::path content = argv[1];
  const double seconds = std::atof(argv[2]);
  const std::uint32_t firstSeed = argc > 3 ? static_cast<std::uint32_t>(std::atoll(argv[3])) : 1;
  const fs::path findings = argc > 4 ? fs::path(argv[4]) : fs::path("build/fuzz/findings");
  Log::SetEcho(false);
  RegisterAllTypes();

  char scratchName[] = "/tmp/duckrail-mutants-XXXXXX";
  if (mkdtemp(scratchName) == nullptr) {
    std::fprintf(stderr, "level-mutants: cannot make a scratch folder\n");
    return 2;
  }
  const fs::path scratch = fs::path(scratchName) / "content";
  fs::copy(content, scratch, fs::copy_options::recursive);

  const auto start = std::chrono::steady_clock::now();
  int made = 0;
  int passed = 0;
  int status = 0;
  for (std::uint32_t seed = firstSeed;; ++seed) {
    const double spent =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (spent >= seconds) break;
    std::mt19937 random(seed);
    const int level = 1 + static_cast<int>(random() % 8);
    const bool scene = random() % 2 == 0;
    const fs::path relative =
        scene ? fs::path("scenes") / ("Level " + std::to_string(level) + ".json")
              : fs::path("templates") /
                    (std::string(kTemplates[random() % std::size(kTemplates)]) + ".json");
    Doc doc = Doc::parse(std::ifstream(content / relative));
    const std::string change = Mutate(doc, random);
    std::ofstream(scratch / relative, std::ios::trunc) << doc.dump(1);
    ++made;
    if (ValidateContent(scratch.string()).empty()) {
      ++passed;
      const std::string failure = PlayLevel(scratch, level);
      if (!failure.empty()) {
        fs::create_directories(findings);
        const fs::path kept = findings / ("mutant-" + std::to_string(seed) + ".json");
        fs::copy_file(scratch / relative, kept, fs::copy_options::overwrite_existing);
        std::printf(
            "level-mutants: validates clean but the perfect bot cannot finish the level: mutant "
            "%u (level %d; %s in %s): %s; the file is %s\n",
            seed, level, change.c_str(), relative.string().c_str(), failure.c_str(),
            kept.string().c_str());
        status = 1;
      }
    }
    fs::copy_file(content / relative, scratch / relative, fs::copy_options::overwrite_existing);
    if (status != 0) break;
  }
  std::error_code ec;
  fs::remove_all(scratchName, ec);
  std::printf("level-mutants: %d mutant(s) from seed %u, %d passed the checks and were played%s\n",
              made, firstSeed, passed, status == 0 ? "; every one was finished" : "");
  return status;
}
