#include "game/ducks/duck_check.h"

#include <string>
#include <vector>

#include "engine/content/content.h"
#include "game/content_json.h"

namespace duckrail {

namespace {

std::vector<const Json*> Children(const Json& node) {
  std::vector<const Json*> out;
  for (std::size_t i = 0; const Json* c = Child(node, i); ++i) out.push_back(c);
  return out;
}

bool AnyInTree(const Json& node, const char* type) {
  if (HasComponent(node, type)) return true;
  for (const Json* c : Children(node)) {
    if (AnyInTree(*c, type)) return true;
  }
  return false;
}

class DuckCheck {
 public:
  DuckCheck(const ContentTree& tree, std::vector<std::string>& faults)
      : tree_(tree), faults_(faults) {}

  void Run() {
    if (const ContentFile* f = Find("Water Duck")) WaterDuck(*f);
    if (const ContentFile* f = Find("Distance Duck")) DistanceDuck(*f);
    Find("Bullet");
    for (const ContentFile& file : tree_.files) {
      if (!file.doc) continue;
      if (file.kind != ContentFile::Kind::Scene && file.kind != ContentFile::Kind::Template) {
        continue;
      }
      Furniture(file, *file.doc, "");
    }
  }

 private:
  const ContentFile* Find(const char* name) {
    const ContentFile* f = tree_.FindTemplate(name);
    if (!f || !f->doc) {
      faults_.push_back(tree_.contentDir + "/templates: the game needs the template \"" +
                        std::string(name) + "\"");
      return nullptr;
    }
    return f;
  }

  void Fault(const ContentFile& file, const std::string& path, const std::string& what) {
    faults_.push_back(file.path + ": " + (path.empty() ? "/" : path) + ": " + what);
  }

  void WaterDuck(const ContentFile& file) {
    const Json& root = *file.doc;
    for (const char* type : {"DuckRagdollController", "DeathManager"}) {
      if (!HasComponent(root, type)) {
        Fault(file, "/components", std::string("the root carries the ") + type);
      }
    }
    if (!HasCollider(root)) Fault(file, "/components", "the root carries the collider shots hit");
    if (HasComponent(root, "WaterDuckController")) {
      Fault(file, "/components",
            "the platform adds the WaterDuckController; the template has none");
    }
    const Json* model = Child(root, 0);
    if (!model || !HasState(FindComponent(*model, "Animator"), "Walk") ||
        !HasState(FindComponent(*model, "Animator"), "Fly")) {
      Fault(file, "/children/0",
            "child 0 is the model with the animation states \"Walk\" and \"Fly\"");
    }
  }

  void DistanceDuck(const ContentFile& file) {
    const Json& root = *file.doc;
    if (HasComponent(root, "DistanceDuckController")) {
      Fault(file, "/components",
            "the generator adds the DistanceDuckController; the template has none");
    }
    if (!Child(root, 0)) Fault(file, "/children", "child 0 is the model that bobs");
    bool hit = false;
    for (const Json* c : Children(root)) {
      hit = hit || (HasComponent(*c, "DistanceDuckManager") && HasComponent(*c, "DeathManager") &&
                    HasCollider(*c));
    }
    if (!hit) {
      Fault(file, "/children",
            "a child of the root carries the collider shots hit, the DistanceDuckManager and the "
            "DeathManager");
    }
    if (!AnyInTree(root, "DuckRagdollController")) {
      Fault(file, "/", "the duck's body needs a DuckRagdollController");
    }
  }

  void Furniture(const ContentFile& file, const Json& node, const std::string& path) {
    if (!node.is_object()) return;
    if (HasComponent(node, "BarricadeMovement") && !node.contains("template")) {
      if (node.value("tag", "") != "Obstacle") {
        Fault(file, path, "a barricade is tagged \"Obstacle\" so that shots stop on it");
      }
      if (!HasCollider(node)) Fault(file, path, "a barricade needs a collider to stop shots");
    }
    if (HasComponent(node, "WaterManipulator")) {
      bool tiles = HasComponent(node, "BoxCollider");
      for (const Json* c : Children(node)) tiles = tiles || HasComponent(*c, "BoxCollider");
      if (!tiles) Fault(file, path, "water holds box colliders, one per tile");
    }
    for (std::size_t i = 0; const Json* c = Child(node, i); ++i) {
      Furniture(file, *c, path + "/children/" + std::to_string(i));
    }
  }

  const ContentTree& tree_;
  std::vector<std::string>& faults_;
};

}  // namespace

void AddDuckCheck() {
  static const bool added = [] {
    AddContentCheck([](const ContentTree& tree, std::vector<std::string>& faults) {
      DuckCheck(tree, faults).Run();
    });
    return true;
  }();
  (void)added;
}

}  // namespace duckrail
