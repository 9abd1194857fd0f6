#include "game/spawning/platform_check.h"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/content/content.h"
#include "engine/path/path_holder.h"
#include "game/level/level_loader.h"
#include "game/spawning/platform.h"

namespace duckrail {

namespace {

// The template an entry of this kind is made from.
const char* DuckTemplate(Platform::DuckType kind) {
  // These names match the defaults of Platform's three TemplateRef members, so a change there
  // belongs here too. Normal leaves the switch for the last return, which also serves a value
  // outside the enum.
  switch (kind) {
    case Platform::DuckType::Water:
      return "Water Duck";
    case Platform::DuckType::Boss:
      return "Boss Duck";
    case Platform::DuckType::Normal:
      break;
  }
  return "Duck";
}

class PlatformCheck {
 public:
  PlatformCheck(const ContentTree& tree, const ContentFile& file, std::vector<std::string>& faults)
      : tree_(tree), file_(file), faults_(faults) {}

  void Run() {
    const ContentNode root = file_.root;
    bossPath_ = static_cast<bool>(root.FindNamed("Boss Path"));
    generator_ = root.AnyHas("DistanceDuckGenerator");
    FindMoving(root, false);
    // Platforms in the order the level's row holds them.
    root.Walk([&](const ContentNode& node) {
      if (const ContentComponent platform = node.Component("Platform")) {
        CheckPlatform(node, platform);
      }
    });
    if (file_.kind != ContentFile::Kind::Scene) return;
    // Every level ends with the boss fight on its last platform.
    if (!lastPlatform_.empty() && !lastHasBoss_) {
      faults_.push_back(lastPlatform_ + ": the last platform of a level holds the boss entry");
    }
    // A level scene without platforms would start a game with nothing to play and no way on.
    const bool level = file_.buildIndex >= 1 && file_.buildIndex <= LevelLoader::kLevelCount;
    if (level && lastPlatform_.empty()) {
      faults_.push_back(root.Where("/objects") + ": " + std::string(kNothingToPlayFault));
    } else if (level) {
      CheckRow(root);
      CheckOneOfEach(root);
    }
  }

 private:
  // `below` extends the reported path under the field: "/2" points at the third element.
  void Fault(const ContentComponent& c, const char* field, const std::string& what,
             const std::string& below = {}) {
    faults_.push_back(c.Where(field, below) + ": " + what);
  }

  // The row the hunter rides: the platform container's children, each a platform; every one
  // between the first (where the level starts) and the last (the boss) has ducks to hunt, or
  // the hunter would wait on it for good.
  void CheckRow(const ContentNode& root) {
    ContentNode container;
    root.Walk([&](const ContentNode& node) {
      if (!container && node.Has("PlatformContainer")) container = node;
    });
    if (!container) {
      faults_.push_back(root.Where("/objects") +
                        ": a level needs a PlatformContainer holding its platforms: without one "
                        "it has no ducks and never ends");
      return;
    }
    const std::size_t count = container.ChildCount();
    for (std::size_t i = 0; i < count; ++i) {
      const ContentNode child = container.Child(i);
      const ContentComponent platform = child.Component("Platform");
      if (!platform) {
        faults_.push_back(child.Where("/components") + ": child " + std::to_string(i) +
                          " of the platform container is no Platform: the hunter would stop "
                          "there for good");
        continue;
      }
      if (i == 0 || i + 1 == count) continue;
      const std::unique_ptr<Platform> p = platform.Read<Platform>();
      if (p && p->duckNumbers <= 0 && p->distanceDuckIntervals.empty()) {
        Fault(platform, "duckNumbers",
              "a platform between the first and the last needs ducks: with none the hunter "
              "never moves on");
      }
    }
  }

  // A level holds one of each of the parts that run it: a second hunter or manager would split
  // the level between two of them, and neither could finish it.
  void CheckOneOfEach(const ContentNode& root) {
    static constexpr const char* kParts[] = {
        "GameManager",           "UIManager",      "VfxManager",
        "FirstPersonController", "MySwipeManager", "PlatformContainer",
        "DistanceDuckGenerator",
    };
    for (const char* part : kParts) {
      std::vector<ContentNode> found;
      root.Walk([&](const ContentNode& node) {
        if (node.Has(part)) found.push_back(node);
      });
      if (found.size() > 1) {
        faults_.push_back(found[1].Where("/components") + ": a level holds one " + part +
                          "; this is its second (the first is at " + found[0].Where() + ")");
      }
    }
  }

  void CheckPlatform(const ContentNode& node, const ContentComponent& c) {
    const std::unique_ptr<Platform> p = c.Read<Platform>();
    if (!p) return;
    const int entries = p->duckNumbers;
    const int kinds = static_cast<int>(p->duckType.size());
    const int patterns = static_cast<int>(p->pattern.size());
    lastPlatform_ = c.Where();
    lastHasBoss_ = false;
    for (int j = 0; j < entries && j < kinds; ++j) {
      if (p->duckType[j] == Platform::DuckType::Boss) lastHasBoss_ = true;
    }
    if (entries < 0) Fault(c, "duckNumbers", "a platform cannot have fewer than 0 ducks");
    if (static_cast<int>(p->duckIntervals.size()) < entries) {
      Fault(c, "duckIntervals",
            "needs a delay for each of the " + std::to_string(entries) + " duck entries");
    }
    if (kinds < entries) {
      Fault(c, "duckType",
            "needs a kind for each of the " + std::to_string(entries) + " duck entries");
    }
    if (patterns > entries) {
      Fault(c, "pattern", "holds more patterns than the platform has duck entries");
    }
    // The children the platform reads by number: 1, 4, 5 and its last two.
    const int childCount = static_cast<int>(node.ChildCount());
    if (childCount < Platform::kMinChildren) {
      faults_.push_back(c.Where() + ": " +
                        fmt::format("a platform needs at least {} children (boss point {}, start "
                                    "{}, end {}, then the barricade points and the pattern "
                                    "anchors last); it has {}",
                                    Platform::kMinChildren, Platform::kBossPointChild,
                                    Platform::kStartPointChild, Platform::kEndPointChild,
                                    childCount));
      return;
    }
    const int anchorCount = static_cast<int>(node.LastChild().ChildCount());
    for (int j = 0; j < patterns; ++j) {
      const int k = static_cast<int>(p->pattern[j]);
      const std::string at = "/" + std::to_string(j);
      const std::string path = "Pattern " + std::to_string(k + 1);
      if (const ContentNode flight = tree_.TemplateRoot(path); !flight) {
        tree_.AddTemplateFaults(path, "the flight paths of this pattern", faults_);
      } else if (!PathEnds(flight)) {
        Fault(c, "pattern",
              "the template \"" + path +
                  "\" holds no path with an end (a PathHolder with two anchors or more on its "
                  "root): its ducks would never be missed",
              at);
      } else if (k >= anchorCount) {
        Fault(c, "pattern",
              "pattern " + std::to_string(k + 1) + " has no anchor: the last child holds " +
                  std::to_string(anchorCount),
              at);
      }
    }
    int waterEntries = 0;
    for (int j = 0; j < entries && j < kinds; ++j) {
      const std::string at = "/" + std::to_string(j);
      const char* duck = DuckTemplate(p->duckType[j]);
      if (!tree_.TemplateRoot(duck)) {
        tree_.AddTemplateFaults(duck, "the duck entries of its kind", faults_);
      }
      switch (p->duckType[j]) {
        case Platform::DuckType::Normal:
          if (j >= patterns) {
            Fault(c, "duckType",
                  "a flying duck needs its flight pattern at the same index of \"pattern\"", at);
          }
          break;
        case Platform::DuckType::Water:
          CheckWaterPoints(c, *p, waterEntries++, at);
          break;
        case Platform::DuckType::Boss:
          if (!bossPath_) {
            Fault(c, "duckType", "a boss entry needs an object named \"Boss Path\" in the scene",
                  at);
          }
          break;
      }
    }
    if (!p->distanceDuckIntervals.empty() && !generator_) {
      Fault(c, "distanceDuckIntervals",
            "distance ducks need an object with a DistanceDuckGenerator in the scene");
    }
  }

  // The n-th water entry swims between the points of record n.
  void CheckWaterPoints(const ContentComponent& c, const Platform& p, int n,
                        const std::string& at) {
    if (n >= static_cast<int>(p.waterDuckPointsHolders.size())) {
      Fault(c, "duckType",
            "a swimming duck needs its water points: record " + std::to_string(n) +
                " of \"waterDuckPointsHolders\"",
            at);
      return;
    }
    // SpawnWaterDuck gives up on a record that lacks one of the three points, so each missing
    // point gets its own fault.
    for (const char* point : {"startPoint", "endPoint", "highPoint"}) {
      if (!c.Target("waterDuckPointsHolders", "/" + std::to_string(n) + "/" + point)) {
        Fault(c, "duckType",
              std::string("water points record ") + std::to_string(n) + " needs its " + point, at);
      }
    }
    // The duck flies to where its high point is when the swim ends, and escapes on getting
    // there: a point that moves may never be reached.
    const ContentNode high =
        c.Target("waterDuckPointsHolders", "/" + std::to_string(n) + "/highPoint");
    // A missing high point was already reported by the loop above, so only an existing one is
    // tested for movement.
    if (high && Moves(high)) {
      Fault(c, "waterDuckPointsHolders",
            "the high point rides on an object that moves: the duck may never reach it",
            "/" + std::to_string(n) + "/highPoint");
    }
  }

  // True when the flight template's root holds a path the duck can reach the end of.
  static bool PathEnds(const ContentNode& flight) {
    // A missing holder, one that cannot be read and a path with fewer than two anchors all give
    // false.
    const ContentComponent holder = flight.Component("PathHolder");
    const std::unique_ptr<PathHolder> path = holder ? holder.Read<PathHolder>() : nullptr;
    return path && path->Anchors().size() >= 2;
  }

  // True when the object or one above it is moved by a behaviour or an animation.
  bool Moves(const ContentNode& node) const {
    // A plain comparison is enough, with no climb to the parents, because FindMoving lists the
    // descendants of a moving object too.
    for (const ContentNode& moving : moving_) {
      if (moving == node) return true;
    }
    return false;
  }

  // `below` is passed by value, so once set it holds for the whole subtree but not for siblings.
  // If a crate with an Animator holds a point, both are listed, while the objects beside the crate
  // are not.
  void FindMoving(const ContentNode& node, bool below) {
    below = below || node.Has("BarricadeMovement") || node.Has("Animator");
    if (below) moving_.push_back(node);
    for (std::size_t i = 0; i < node.ChildCount(); ++i) FindMoving(node.Child(i), below);
  }

  const ContentTree& tree_;
  const ContentFile& file_;
  std::vector<std::string>& faults_;
  bool bossPath_ = false;
  // Where the platform visited last stands, and whether it holds a boss entry.
  std::string lastPlatform_;
  bool lastHasBoss_ = false;
  bool generator_ = false;
  // Every object that a behaviour or an animation moves, with everything below it.
  std::vector<ContentNode> moving_;
};

}  // namespace

void AddPlatformCheck() {
  // The initialiser of a static local runs once, so a repeated call does not add the check again
  // and double the faults.
  static const bool added = [] {
    AddContentCheck([](const ContentTree& tree, std::vector<std::string>& faults) {
      for (const ContentFile& file : tree.files) {
        if (!file.root) continue;
        if (file.kind != ContentFile::Kind::Scene && file.kind != ContentFile::Kind::Template) {
          continue;
        }
        PlatformCheck(tree, file, faults).Run();
      }
    });
    return true;
  }();
  (void)added;
}

}  // namespace duckrail
