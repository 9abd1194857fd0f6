#include "game/player/hunter_check.h"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/content/content.h"
#include "game/content_json.h"
#include "game/player/first_person_controller.h"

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
  using Rig = FirstPersonController;
  const Json* gunHolder = Child(root, Rig::kGunHolderChild);
  const Json* gunCamera = gunHolder ? Child(*gunHolder, 0) : nullptr;
  if (!gunCamera || !HasComponent(*gunCamera, "Camera") || !Child(*gunCamera, 0)) {
    fault(fmt::format("/children/{}", Rig::kGunHolderChild),
          fmt::format("child {} holds the gun's camera, whose first child holds the guns",
                      Rig::kGunHolderChild));
  }
  if (!Child(root, Rig::kBodyChild)) {
    fault("/children", fmt::format("child {} holds the hunter's body", Rig::kBodyChild));
  }
  const Json* pivot = Child(root, Rig::kViewPivotChild);
  if (!pivot || !HasComponent(*pivot, "CameraShake")) {
    fault(fmt::format("/children/{}", Rig::kViewPivotChild),
          fmt::format("child {} is the view pivot with the camera shake", Rig::kViewPivotChild));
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
