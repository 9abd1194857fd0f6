#include "game/spawning/platform_check.h"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/content/content.h"
#include "game/content_json.h"
#include "game/level/level_loader.h"
#include "game/spawning/platform.h"

namespace duckrail {

namespace {

// A platform entry kind or pattern as the files spell it.
int PatternIndex(const Json& value) {
  if (value.is_number_integer()) return value.get<int>();
  if (value.is_string()) {
    const std::string& s = value.get_ref<const std::string&>();
    if (s.size() == 8 && s.rfind("Pattern", 0) == 0 && s[7] >= '1' && s[7] <= '6') {
      return s[7] - '1';
    }
  }
  return -1;
}

std::string KindName(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) {
    const int k = value.get<int>();
    return k == 0 ? "Normal" : k == 1 ? "Water" : k == 2 ? "Boss" : "?";
  }
  return "?";
}

/// What a placed object amounts to, as far as the platform check needs it.
struct Effective {
  Json platform;  // the Platform component's fields (null when it has none)
  std::vector<const Json*> children;
};

Effective Resolve(const ContentTree& tree, const Json& node, int depth = 0) {
  Effective e;
  if (node.contains("template") && node["template"].is_string() && depth < 8) {
    if (const ContentFile* file = tree.FindTemplate(node["template"].get<std::string>())) {
      if (file->doc) e = Resolve(tree, *file->doc, depth + 1);
    }
  }
  if (node.contains("components") && node["components"].is_object()) {
    const Json& components = node["components"];
    if (components.contains("Platform") && components["Platform"].is_object()) {
      if (e.platform.is_null()) e.platform = Json::object();
      for (const auto& [key, value] : components["Platform"].items()) e.platform[key] = value;
    }
  }
  if (node.contains("children") && node["children"].is_array()) {
    for (const Json& child : node["children"]) e.children.push_back(&child);
  }
  return e;
}

class PlatformCheck {
 public:
  PlatformCheck(const ContentTree& tree, const ContentFile& file, std::vector<std::string>& faults)
      : tree_(tree), file_(file), faults_(faults) {}

  void Run() {
    const Json& doc = *file_.doc;
    bossPath_ = FindNamed(doc, "Boss Path") != nullptr;
    generator_ = AnyHasComponent(doc, "DistanceDuckGenerator");
    if (file_.kind == ContentFile::Kind::Scene) {
      if (!doc.contains("objects") || !doc["objects"].is_array()) return;
      for (std::size_t i = 0; i < doc["objects"].size(); ++i) {
        Visit(doc["objects"][i], "/objects/" + std::to_string(i));
      }
      // Every level ends with the boss fight on its last platform.
      if (!lastPlatformPath_.empty() && !lastHasBoss_) {
        Fault(lastPlatformPath_, "the last platform of a level holds the boss entry");
      }
      // A level scene without platforms would start a game with nothing to play and no way on.
      const bool level = file_.buildIndex >= 1 && file_.buildIndex <= LevelLoader::kLevelCount;
      if (level && lastPlatformPath_.empty()) {
        Fault("/objects", std::string(kNothingToPlayFault));
      }
    } else {
      Visit(doc, "");
    }
  }

 private:
  static bool AnyHasComponent(const Json& node, const std::string& type) {
    if (node.is_object()) {
      if (node.contains("components") && node["components"].is_object() &&
          node["components"].contains(type)) {
        return true;
      }
      for (const auto& [key, value] : node.items()) {
        if (AnyHasComponent(value, type)) return true;
      }
    } else if (node.is_array()) {
      for (const Json& value : node) {
        if (AnyHasComponent(value, type)) return true;
      }
    }
    return false;
  }

  void Fault(const std::string& path, const std::string& what) {
    faults_.push_back(file_.path + ": " + (path.empty() ? "/" : path) + ": " + what);
  }

  void Visit(const Json& node, const std::string& path) {
    if (!node.is_object()) return;
    const Effective e = Resolve(tree_, node);
    if (!e.platform.is_null()) CheckPlatform(e, path + "/components/Platform");
    if (node.contains("children") && node["children"].is_array()) {
      for (std::size_t i = 0; i < node["children"].size(); ++i) {
        Visit(node["children"][i], path + "/children/" + std::to_string(i));
      }
    }
    if (node.contains("overrides") && node["overrides"].is_object()) {
      for (const auto& [target, value] : node["overrides"].items()) {
        if (!value.is_object() || !value.contains("children")) continue;
        const Json& children = value["children"];
        for (std::size_t i = 0; i < children.size(); ++i) {
          Visit(children[i], path + "/overrides/" + FieldContext::EscapeKey(target) + "/children/" +
                                 std::to_string(i));
        }
      }
    }
  }

  void CheckPlatform(const Effective& e, const std::string& path) {
    const Json& p = e.platform;
    auto sizeOf = [&](const char* key) -> int {
      return p.contains(key) && p[key].is_array() ? static_cast<int>(p[key].size()) : 0;
    };
    const int duckNumbers = p.contains("duckNumbers") && p["duckNumbers"].is_number_integer()
                                ? p["duckNumbers"].get<int>()
                                : 1;
    lastPlatformPath_ = path;
    lastHasBoss_ = false;
    for (int j = 0; j < duckNumbers && j < sizeOf("duckType"); ++j) {
      if (KindName(p["duckType"][j]) == "Boss") lastHasBoss_ = true;
    }
    if (duckNumbers < 0) Fault(path + "/duckNumbers", "a platform cannot have fewer than 0 ducks");
    if (sizeOf("duckIntervals") < duckNumbers) {
      Fault(path + "/duckIntervals",
            "needs a delay for each of the " + std::to_string(duckNumbers) + " duck entries");
    }
    if (sizeOf("duckType") < duckNumbers) {
      Fault(path + "/duckType",
            "needs a kind for each of the " + std::to_string(duckNumbers) + " duck entries");
    }
    if (sizeOf("pattern") > duckNumbers) {
      Fault(path + "/pattern", "holds more patterns than the platform has duck entries");
    }
    // The children the platform reads by number: 1, 4, 5 and its last two.
    const int childCount = static_cast<int>(e.children.size());
    if (childCount < Platform::kMinChildren) {
      Fault(path, fmt::format("a platform needs at least {} children (boss point {}, start {}, end "
                              "{}, then the barricade points and the pattern anchors last); it "
                              "has {}",
                              Platform::kMinChildren, Platform::kBossPointChild,
                              Platform::kStartPointChild, Platform::kEndPointChild, childCount));
      return;
    }
    const Effective anchors = Resolve(tree_, *e.children.back());
    const int anchorCount = static_cast<int>(anchors.children.size());
    for (int j = 0; j < sizeOf("pattern"); ++j) {
      const int k = PatternIndex(p["pattern"][j]);
      if (k < 0) {
        Fault(path + "/pattern/" + std::to_string(j), "expected \"Pattern1\" to \"Pattern6\"");
      } else if (k >= anchorCount) {
        Fault(path + "/pattern/" + std::to_string(j), "pattern " + std::to_string(k + 1) +
                                                          " has no anchor: the last child holds " +
                                                          std::to_string(anchorCount));
      }
    }
    int waterEntries = 0;
    for (int j = 0; j < duckNumbers && j < sizeOf("duckType"); ++j) {
      const std::string kind = KindName(p["duckType"][j]);
      const std::string at = path + "/duckType/" + std::to_string(j);
      if (kind == "Normal" && j >= sizeOf("pattern")) {
        Fault(at, "a flying duck needs its flight pattern at the same index of \"pattern\"");
      } else if (kind == "Water") {
        CheckWaterPoints(p, waterEntries++, at);
      } else if (kind == "Boss") {
        if (!bossPath_) Fault(at, "a boss entry needs an object named \"Boss Path\" in the scene");
      }
    }
    if (sizeOf("distanceDuckIntervals") > 0 && !generator_) {
      Fault(path + "/distanceDuckIntervals",
            "distance ducks need an object with a DistanceDuckGenerator in the scene");
    }
  }

  // The n-th water entry swims between the points of record n.
  void CheckWaterPoints(const Json& p, int n, const std::string& at) {
    const Json* records =
        p.contains("waterDuckPointsHolders") ? &p["waterDuckPointsHolders"] : nullptr;
    if (!records || !records->is_array() || n >= static_cast<int>(records->size())) {
      Fault(at, "a swimming duck needs its water points: record " + std::to_string(n) +
                    " of \"waterDuckPointsHolders\"");
      return;
    }
    for (const char* point : {"startPoint", "endPoint", "highPoint"}) {
      const Json& record = (*records)[n];
      if (!record.is_object() || !record.contains(point) || record[point].is_null() ||
          (record[point].is_string() && record[point].get_ref<const std::string&>().empty())) {
        Fault(at, std::string("water points record ") + std::to_string(n) + " needs its " + point);
      }
    }
  }

  const ContentTree& tree_;
  const ContentFile& file_;
  std::vector<std::string>& faults_;
  bool bossPath_ = false;
  // The platform visited last and whether it holds a boss entry.
  std::string lastPlatformPath_;
  bool lastHasBoss_ = false;
  bool generator_ = false;
};

}  // namespace

void AddPlatformCheck() {
  static const bool added = [] {
    AddContentCheck([](const ContentTree& tree, std::vector<std::string>& faults) {
      for (const ContentFile& file : tree.files) {
        if (!file.doc) continue;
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
