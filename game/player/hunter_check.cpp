#include "game/player/hunter_check.h"

#include <string>
#include <vector>

#include "engine/content/content.h"
#include "game/content_json.h"

namespace duckrail {

namespace {

// The rig is authored as a template: its root carries the hunter's controller.
void CheckRig(const ContentFile& file, std::vector<std::string>& faults) {
  const Json& root = *file.doc;
  if (!HasComponent(root, "FirstPersonController")) return;
  auto fault = [&](const std::string& path, const std::string& what) {
    faults.push_back(file.path + ": " + path + ": " + what);
  };
  if (!HasComponent(root, "SimpleGun")) fault("/components", "the hunter carries its gun");
  if (!HasComponent(root, "RigidBody")) fault("/components", "the hunter needs a rigid body");
  const Json* gunHolder = Child(root, 0);
  const Json* gunCamera = gunHolder ? Child(*gunHolder, 0) : nullptr;
  if (!gunCamera || !HasComponent(*gunCamera, "Camera") || !Child(*gunCamera, 0)) {
    fault("/children/0", "child 0 holds the gun's camera, whose first child holds the guns");
  }
  if (!Child(root, 1)) fault("/children", "child 1 holds the hunter's body");
  const Json* pivot = Child(root, 2);
  if (!pivot || !HasComponent(*pivot, "CameraShake")) {
    fault("/children/2", "child 2 is the view pivot with the camera shake");
  }
}

}  // namespace

void AddHunterCheck() {
  static const bool added = [] {
    AddContentCheck([](const ContentTree& tree, std::vector<std::string>& faults) {
      for (const ContentFile& file : tree.files) {
        if (file.doc && file.kind == ContentFile::Kind::Template) CheckRig(file, faults);
      }
    });
    return true;
  }();
  (void)added;
}

}  // namespace duckrail
