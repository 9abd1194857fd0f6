#include "game/player/hunter_check.h"

#include <string>
#include <vector>

#include "engine/content/content.h"

namespace duckrail {

namespace {

// The rig: the object that carries the hunter's controller, wherever it is written.
void CheckRig(const ContentNode& rig, std::vector<std::string>& faults) {
  auto fault = [&](const std::string& where, const std::string& what) {
    faults.push_back(where + ": " + what);
  };
  if (!rig.Has("SimpleGun")) fault(rig.Where("/components"), "the hunter carries its gun");
  if (!rig.Has("RigidBody")) fault(rig.Where("/components"), "the hunter needs a rigid body");
  const ContentNode gunHolder = rig.Child(0);
  const ContentNode gunCamera = gunHolder ? gunHolder.Child(0) : ContentNode();
  if (!gunCamera || !gunCamera.Has("Camera") || !gunCamera.Child(0)) {
    fault(gunHolder ? gunHolder.Where() : rig.Where("/children"),
          "child 0 holds the gun's camera, whose first child holds the guns");
  }
  if (!rig.Child(1)) fault(rig.Where("/children"), "child 1 holds the hunter's body");
  const ContentNode pivot = rig.Child(2);
  if (!pivot || !pivot.Has("CameraShake")) {
    fault(pivot ? pivot.Where() : rig.Where("/children"),
          "child 2 is the view pivot with the camera shake");
  }
}

}  // namespace

void AddHunterCheck() {
  static const bool added = [] {
    AddContentCheck([](const ContentTree& tree, std::vector<std::string>& faults) {
      for (const ContentFile& file : tree.files) {
        if (!file.root) continue;
        file.root.Walk([&](const ContentNode& node) {
          if (node.Has("FirstPersonController")) CheckRig(node, faults);
        });
      }
    });
    return true;
  }();
  (void)added;
}

}  // namespace duckrail
