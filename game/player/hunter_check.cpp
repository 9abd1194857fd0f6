#include "game/player/hunter_check.h"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/content/content.h"
#include "game/player/first_person_controller.h"

namespace duckrail {

namespace {

// The rig: the object that carries the hunter's controller, wherever it is written.
void CheckRig(const ContentNode& rig, std::vector<std::string>& faults) {
  using Rig = FirstPersonController;
  auto fault = [&](const std::string& where, const std::string& what) {
    faults.push_back(where + ": " + what);
  };
  if (!rig.Has("SimpleGun")) fault(rig.Where("/components"), "the hunter carries its gun");
  if (!rig.Has("RigidBody")) fault(rig.Where("/components"), "the hunter needs a rigid body");
  const ContentNode gunHolder = rig.Child(Rig::kGunHolderChild);
  const ContentNode gunCamera = gunHolder ? gunHolder.Child(0) : ContentNode();
  if (!gunCamera || !gunCamera.Has("Camera") || !gunCamera.Child(0)) {
    fault(gunHolder ? gunHolder.Where() : rig.Where("/children"),
          fmt::format("child {} holds the gun's camera, whose first child holds the guns",
                      Rig::kGunHolderChild));
  }
  if (!rig.Child(Rig::kBodyChild)) {
    fault(rig.Where("/children"), fmt::format("child {} holds the hunter's body", Rig::kBodyChild));
  }
  // Putting the guns away hides what the controller's list names; a gun the gun carries but the
  // list leaves out stays in hand, and the level's end waits for it for ever.
  const ContentComponent controller = rig.Component("FirstPersonController");
  const ContentComponent gun = rig.Component("SimpleGun");
  if (controller && gun) {
    const Json* listed = controller.Value("guns");
    for (const char* model : {"shotgun", "bazooka"}) {
      const Json* carried = gun.Value(model);
      if (!carried || !carried->is_string() || carried->get<std::string>().empty()) continue;
      const bool found = listed && listed->is_array() &&
                         std::find(listed->begin(), listed->end(), *carried) != listed->end();
      if (!found) {
        fault(rig.Where("/components/FirstPersonController/guns"),
              fmt::format("the guns put away at the level's end list every gun the hunter "
                          "carries; \"{}\" is not among them",
                          carried->get<std::string>()));
      }
    }
  }
  const ContentNode pivot = rig.Child(Rig::kViewPivotChild);
  if (!pivot || !pivot.Has("CameraShake")) {
    fault(pivot ? pivot.Where() : rig.Where("/children"),
          fmt::format("child {} is the view pivot with the camera shake", Rig::kViewPivotChild));
  } else {
    // The eye: the virtual camera the view follows. Without it the view camera is placed by
    // another one, and the gun aims from where the hunter is not.
    bool eye = false;
    for (std::size_t i = 0; i < pivot.ChildCount(); ++i) {
      if (pivot.Child(i).AnyHas("VirtualCamera")) eye = true;
    }
    if (!eye) {
      fault(pivot.Where("/children"),
            "the view pivot holds the eye, an object with the VirtualCamera the view follows; "
            "without it the gun can never hit");
    }
  }
}

}  // namespace

void AddHunterCheck() {
  // A local static is initialised once, so calling this function again doesn't add the check
  // twice.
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
