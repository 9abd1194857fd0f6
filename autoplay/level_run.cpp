/*
 * Follows the level being played and turns its end into a one-line result that can be written out
 * and read back. AfterFrame is the driver, called once per frame step: a GameManager it has not
 * seen starts a run, frame times add up while the run lasts, and a win panel, a lose panel or a
 * finished rail closes it. Closing goes through Summarise, which gathers the counters and a hash
 * of the scene into finished_; Abandon closes a run early by the same path. FormatSummary and
 * ParseSummary must agree on the keys, so change them together.
 */
#include "autoplay/level_run.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>

#include <fmt/format.h>

#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/storage/prefs.h"
#include "game/level/game_manager.h"
#include "game/level/level_loader.h"
#include "game/meta/progress_store.h"
#include "game/player/first_person_controller.h"
#include "game/ui/ui_manager.h"

namespace duckrail {

namespace {

/// Frames a level scene may run without a GameManager before it counts as empty.
constexpr int kEmptyAfterFrames = 3;

/// 64-bit FNV-1a.
class Fnv {
 public:
  // Values are hashed as they lie in memory, so hashes compare only between machines of the same
  // byte order.
  void Bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      hash_ ^= p[i];
      hash_ *= 0x100000001b3ull;
    }
  }
  void Int(std::int64_t v) { Bytes(&v, sizeof v); }
  // Hashes the bit pattern: 0.0 and -0.0 give different hashes though they compare equal.
  void Float(float v) { Bytes(&v, sizeof v); }
  // The length goes in first so that neighbouring texts cannot run together: "ab","c" and "a","bc"
  // hash differently.
  void Text(std::string_view s) {
    Int(static_cast<std::int64_t>(s.size()));
    Bytes(s.data(), s.size());
  }
  std::uint64_t Value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

// An active panel under an inactive parent does not count as shown, nor does a null one.
bool Shown(const Ref<SceneObject>& panel) {
  return panel && panel->ActiveInHierarchy();
}

// The rail has ended with nothing left to do: the hunter has left its last platform's start
// behind, no hop or run is under way, and no won fight is carrying it on to the post-level.
bool RailEnded(const GameManager& gm) {
  const FirstPersonController* hunter = gm.personController.Get();
  if (!hunter || gm.IsGameFinished || !gm.platforms) return false;
  // The index is past the end here: with 3 platforms, 0 to 2 are on the rail and 3 means the last
  // one is behind.
  return hunter->platformIndex >= static_cast<int>(gm.platforms->size()) &&
         !hunter->IsRoutineRunning("MoveToTheStartOfTheTheNextPlatform") &&
         !hunter->IsRoutineRunning("MoveToTheEndOfPlatform");
}

}  // namespace

std::string FormatSummary(const RunSummary& s) {
  std::string line = fmt::format(
      "autoplay: level={} result={} hunted={} total={} missed={} hearts={} score={} time={:.2f}",
      s.level, s.result, s.hunted, s.total, s.missed, s.hearts, s.score, s.time);
  if (s.post && s.gem) line += fmt::format(" post={} gem={}", *s.post, *s.gem);
  line += fmt::format(" stars={} hash={:016x}", s.stars, s.hash);
  return line;
}

std::optional<RunSummary> ParseSummary(std::string_view line) {
  constexpr std::string_view kPrefix = "autoplay: ";
  if (line.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  line.remove_prefix(kPrefix.size());
  std::map<std::string_view, std::string_view> fields;
  while (!line.empty()) {
    // Without a further space find gives npos, and the clamp makes the last field run to the end
    // of the line.
    const std::size_t end = std::min(line.find(' '), line.size());
    const std::string_view field = line.substr(0, end);
    const std::size_t eq = field.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    fields[field.substr(0, eq)] = field.substr(eq + 1);
    line.remove_prefix(std::min(end + 1, line.size()));
  }
  RunSummary s;
  // The whole value must be a number that fits an int: "12" passes, while "12x" and an empty value
  // fail.
  auto integer = [&](std::string_view key, int& out) {
    auto it = fields.find(key);
    if (it == fields.end()) return false;
    const auto [ptr, ec] =
        std::from_chars(it->second.data(), it->second.data() + it->second.size(), out);
    return ec == std::errc() && ptr == it->second.data() + it->second.size();
  };
  if (!integer("level", s.level) || !integer("hunted", s.hunted) || !integer("total", s.total) ||
      !integer("missed", s.missed) || !integer("hearts", s.hearts) || !integer("score", s.score)) {
    return std::nullopt;
  }
  auto result = fields.find("result");
  auto time = fields.find("time");
  if (result == fields.end() || time == fields.end()) return std::nullopt;
  s.result = std::string(result->second);
  if (s.result != "won" && s.result != "lost" && s.result != "ended") return std::nullopt;
  // strtod needs a terminating null, which a view into the line does not have, hence the copy.
  const std::string timeText(time->second);
  char* end = nullptr;
  s.time = std::strtod(timeText.c_str(), &end);
  if (end != timeText.c_str() + timeText.size()) return std::nullopt;
  int post = 0;
  int gem = 0;
  if (integer("post", post) && integer("gem", gem)) {
    s.post = post;
    s.gem = gem;
  }
  if (int stars = 0; integer("stars", stars) && stars >= 0 && stars <= progress::kMaxStars) {
    s.stars = stars;
  }
  if (auto hash = fields.find("hash"); hash != fields.end()) {
    std::from_chars(hash->second.data(), hash->second.data() + hash->second.size(), s.hash, 16);
  }
  return s;
}

// The result depends on the order in which the scene visits its objects. Positions and rotations
// are local, and scale is left out.
std::uint64_t SceneHash() {
  Fnv fnv;
  ActiveScene().ForEachObject([&](SceneObject& object) {
    fnv.Text(object.Name());
    fnv.Int(object.ActiveSelf());
    fnv.Int(object.Layer());
    const Transform& t = object.GetTransform();
    const glm::vec3 p = t.LocalPosition();
    const glm::quat q = t.LocalRotation();
    for (float v : {p.x, p.y, p.z, q.w, q.x, q.y, q.z}) fnv.Float(v);
  });
  return fnv.Value();
}

RunSummary LevelRunWatcher::Summarise(const char* result) const {
  RunSummary s;
  s.level = level_;
  s.result = result;
  s.time = time_;
  Fnv fnv;
  fnv.Int(static_cast<std::int64_t>(SceneHash()));
  if (const GameManager* gm = manager_.Get()) {
    s.hunted = gm->HuntedDuckAmount;
    s.total = gm->GetDucksCounts();
    s.missed = gm->EscapedDucks;
    // A health of -1 is reported as 0 hearts, while the hash below takes the unclamped value.
    s.hearts = std::clamp(gm->PlayerHealth, 0, GameManager::kHearts);
    s.score = gm->Score;
    if (s.result == "won" && gm->postReached > 0) {
      s.post = gm->postReached;
      s.gem = Prefs::Current().GetInt("GEM", 0);
    }
    if (s.result == "won") s.stars = progress::StarsFor(*gm);
    for (int v : {gm->HuntedDuckAmount, gm->EscapedDucks, gm->PlayerHealth, gm->Score,
                  gm->UsedBulletAmount, gm->DucksNumber}) {
      fnv.Int(v);
    }
  }
  // The hash takes the time at float precision, so runs that print the same two decimals can still
  // differ here.
  fnv.Float(static_cast<float>(time_));
  s.hash = fnv.Value();
  return s;
}

LevelRunWatcher::Event LevelRunWatcher::AfterFrame() {
  GameManager* gm = GameManager::instance.Get();
  if (gm && gm != manager_.Get()) {
    // A level scene was loaded (a first start, a retry or the next level): a new run.
    manager_ = gm;
    running_ = true;
    level_ = ActiveScene().BuildIndex();
    time_ = 0.0;
    emptyFrames_ = 0;
    return Event::Started;
  }
  if (!gm) {
    const int index = ActiveScene().BuildIndex();
    // Scenes outside the level range reset the count, so a menu without a GameManager is not taken
    // for an empty level.
    emptyFrames_ = index >= 1 && index <= LevelLoader::kLevelCount ? emptyFrames_ + 1 : 0;
    // Testing for equality reports an empty level once: frames 1 and 2 give None, frame 3 gives
    // Empty, and frame 4 gives None again.
    if (emptyFrames_ == kEmptyAfterFrames) {
      emptyLevel_ = index;
      return Event::Empty;
    }
    return Event::None;
  }
  // The manager and its panel can outlive the end of the run; without this check Finished would
  // come again on each later frame.
  if (!running_) return Event::None;
  // Added before the end is tested, so the closing frame counts towards the time; the frame that
  // returned Started does not.
  time_ += Time::Delta();
  const UIManager* ui = UIManager::instance.Get();
  const char* result = nullptr;
  if (ui && Shown(ui->winPanel)) {
    result = "won";
  } else if (ui && Shown(ui->losePanel)) {
    result = "lost";
  } else if (RailEnded(*gm)) {
    result = "ended";
  }
  if (!result) return Event::None;
  finished_ = Summarise(result);
  running_ = false;
  return Event::Finished;
}

// Returns none when no run is under way, so a call after Finished, or a second call, leaves the
// stored summary alone.
std::optional<RunSummary> LevelRunWatcher::Abandon() {
  if (!running_) return std::nullopt;
  running_ = false;
  finished_ = Summarise("ended");
  return finished_;
}

}  // namespace duckrail
