/*
 * Compares the loaded content with what the duck behaviours rely on, and appends a line of text to
 * the caller's fault list for each mismatch, changing nothing in the tree. A run first scans the
 * scenes to learn which duck templates matter, then checks those templates part by part, and last
 * walks the nodes of the loaded files for barricades and water. Lookups can come back empty, so
 * results are tested before their data is used. The check has to be registered through
 * AddDuckCheck before it can take part in content validation.
 */
#include "game/ducks/duck_check.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/content/content.h"
#include "game/ducks/duck_controller.h"
#include "game/spawning/platform.h"

namespace duckrail {

namespace {

/// True when the node's animator lists a state of this name.
bool HasState(const ContentNode& node, const std::string& state) {
  // An empty node or a missing Animator ends as a null pointer here, so the answer is false for a
  // missing child just as for a missing state. Callers can therefore pass Child(0) without testing
  // it first.
  const ContentComponent animator = node ? node.Component("Animator") : ContentComponent();
  const std::unique_ptr<Animator> read = animator ? animator.Read<Animator>() : nullptr;
  return read && read->HasState(state);
}

// Keeps references to the tree and the fault list, so both must outlive it; AddDuckCheck makes a
// temporary for a single Run.
class DuckCheck {
 public:
  DuckCheck(const ContentTree& tree, std::vector<std::string>& faults)
      : tree_(tree), faults_(faults) {}

  void Run() {
    // --validate lists every template and checks them all; a scene load checks the fighting
    // ducks its own plan makes.
    bool everything = false;
    // Both flags are gathered over all files before a template is looked up, so a Water Duck used
    // by three scenes is checked once and its faults are listed once.
    bool swimmers = false;
    bool hoverers = false;
    for (const ContentFile& file : tree_.files) {
      everything = everything || file.kind == ContentFile::Kind::Template;
      if (file.kind != ContentFile::Kind::Scene || !file.root) continue;
      hoverers = hoverers || file.root.AnyHas("DistanceDuckGenerator");
      file.root.Walk([&](const ContentNode& node) {
        const ContentComponent platform = node.Component("Platform");
        const std::unique_ptr<Platform> plan = platform ? platform.Read<Platform>() : nullptr;
        if (!plan) return;
        // The whole list is scanned, without the duckNumbers limit that HoldsFlyer applies: with
        // duckNumbers 2 and the types Normal, Normal, Water, the Water Duck template is still
        // checked.
        for (Platform::DuckType kind : plan->duckType) {
          swimmers = swimmers || kind == Platform::DuckType::Water;
        }
      });
    }
    if (everything || swimmers) {
      // Find has already listed a missing template, so the part checks are skipped instead of
      // adding follow-on faults about an empty root.
      if (const ContentNode root = Find("Water Duck")) WaterDuck(root);
    }
    if (everything || hoverers) {
      if (const ContentNode root = Find("Distance Duck")) DistanceDuck(root);
    }
    // The returned root is dropped: the call is made for the fault it lists when the template is
    // missing, whatever the flags above say.
    Find("Bullet");
    // The flying duck, for each file whose platforms hold a flying entry.
    for (const ContentFile& file : tree_.files) {
      if (file.kind != ContentFile::Kind::Scene && file.kind != ContentFile::Kind::Template) {
        continue;
      }
      if (file.root && HoldsFlyer(file.root)) Flyer();
    }
    for (const ContentFile& file : tree_.files) {
      // Runs on files of any kind that have a root, so barricades and water inside templates are
      // checked as well as those placed in scenes.
      if (file.root) file.root.Walk([&](const ContentNode& node) { Furniture(node); });
    }
  }

 private:
  // Lists the faults of a missing template itself and then returns the empty root, so a caller
  // tests the result but reports nothing more.
  ContentNode Find(const char* name) {
    const ContentNode root = tree_.TemplateRoot(name);
    if (!root) tree_.AddTemplateFaults(name, "the game", faults_);
    return root;
  }

  void Fault(const std::string& where, const std::string& what) {
    faults_.push_back(where + ": " + what);
  }

  void WaterDuck(const ContentNode& root) {
    // The fault texts state the rule that is broken, not the failure: "the root carries the
    // DeathManager" is listed when that component is absent.
    for (const char* type : {"DuckRagdollController", "DeathManager"}) {
      if (!root.Has(type)) {
        Fault(root.Where("/components"), std::string("the root carries the ") + type);
      }
    }
    if (!root.Has("Collider")) {
      Fault(root.Where("/components"), "the root carries the collider shots hit");
    }
    // SpawnWaterDuck adds this component to the duck it has just made, so one already in the
    // template would leave the duck with two.
    if (const ContentComponent controller = root.Component("WaterDuckController")) {
      Fault(controller.Where(), "the platform adds the WaterDuckController; the template has none");
    }
    // The model is found by position, so the order of the children matters. With no child at all,
    // HasState answers false and the fault points at the root's children instead of the model.
    const ContentNode model = root.Child(0);
    if (!HasState(model, "Walk") || !HasState(model, "Fly")) {
      Fault(model ? model.Where() : root.Where("/children"),
            "child 0 is the model with the animation states \"Walk\" and \"Fly\"");
    }
  }

  // True when a platform below `root` has a flying (Normal) entry among its ducks.
  static bool HoldsFlyer(const ContentNode& root) {
    bool flyer = false;
    root.Walk([&](const ContentNode& node) {
      const ContentComponent platform = node.Component("Platform");
      const std::unique_ptr<Platform> plan = platform ? platform.Read<Platform>() : nullptr;
      if (!plan) return;
      // The smaller of the two numbers keeps the index inside the list: duckNumbers 5 with three
      // types reads three entries, and a count of zero or less reads none.
      const int entries = std::min(plan->duckNumbers, static_cast<int>(plan->duckType.size()));
      for (int j = 0; j < entries; ++j) {
        flyer = flyer || plan->duckType[j] == Platform::DuckType::Normal;
      }
    });
    return flyer;
  }

  // The flying duck of Normal entries follows its platform's path until it escapes.
  void Flyer() {
    const ContentNode duck = tree_.TemplateRoot("Duck");
    if (!duck) return;  // reported with the entry
    // Looked up on the root alone, because SpawnFlyingDuck asks the spawned object itself for the
    // controller when it hands over the path.
    const ContentComponent controller = duck.Component("DuckController");
    const std::unique_ptr<DuckController> read =
        controller ? controller.Read<DuckController>() : nullptr;
    if (!read) {
      faults_.push_back(duck.Where("/components") +
                        ": a flying duck needs a DuckController, or it never leaves its spawn");
    } else if (read->movementType != DuckController::MovementType::FollowPath) {
      // DuckEscaped is called from PathMovement, which OnFixedStep runs for FollowPath and not for
      // Translate.
      faults_.push_back(controller.Where("movementType") +
                        ": a flying duck follows its platform's path (\"FollowPath\"), or it "
                        "never escapes");
    }
  }

  void DistanceDuck(const ContentNode& root) {
    if (const ContentComponent controller = root.Component("DistanceDuckController")) {
      Fault(controller.Where(),
            "the generator adds the DistanceDuckController; the template has none");
    }
    if (!root.Child(0)) Fault(root.Where("/children"), "child 0 is the model that bobs");
    bool hit = false;
    for (std::size_t i = 0; i < root.ChildCount(); ++i) {
      const ContentNode c = root.Child(i);
      // All three parts must sit on the same child; a collider on one child and the managers on
      // another do not count. One complete child is enough.
      hit = hit || (c.Has("DistanceDuckManager") && c.Has("DeathManager") && c.Has("Collider"));
    }
    if (!hit) {
      Fault(root.Where("/children"),
            "a child of the root carries the collider shots hit, the DistanceDuckManager and the "
            "DeathManager");
    }
    // Searched through the whole tree below the root, unlike the parts above, which must be on a
    // direct child.
    if (!root.AnyHas("DuckRagdollController")) {
      Fault(root.Where(), "the duck's body needs a DuckRagdollController");
    }
  }

  void Furniture(const ContentNode& node) {
    if (node.Has("BarricadeMovement")) {
      if (node.Tag() != "Obstacle") {
        Fault(node.Where(), "a barricade is tagged \"Obstacle\" so that shots stop on it");
      }
      if (!node.Has("Collider")) Fault(node.Where(), "a barricade needs a collider to stop shots");
    }
    if (node.Has("WaterManipulator")) {
      // A box collider on the water node or on a direct child satisfies the rule; deeper
      // descendants are not looked at.
      bool tiles = node.Has("BoxCollider");
      for (std::size_t i = 0; i < node.ChildCount(); ++i) {
        tiles = tiles || node.Child(i).Has("BoxCollider");
      }
      if (!tiles) Fault(node.Where(), "water holds box colliders, one per tile");
    }
  }

  const ContentTree& tree_;
  std::vector<std::string>& faults_;
};

}  // namespace

// The static local is initialised on the first call and later calls skip the lambda, so the check
// is not registered twice and its faults are not doubled.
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
