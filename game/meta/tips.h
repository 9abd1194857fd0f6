// Tips, once each: the first time the player meets an egg-throwing duck, a swimmer, a
// barricade or the boss (on the screen, within reach), a short tip says what to do, with the
// level held still as the pause menu holds it. A tip shown is remembered in the save.
#pragma once

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace duckrail {

class SceneObject;
class Text;

/// One tip: "Egg", "Swimmer", "Barricade" or "Boss", with what it says.
struct TipText {
  std::string name;
  std::string title;
  std::string text;
};

/// Shows each tip the first time its threat comes into view.
class TipWatcher : public Behaviour {
 public:
  static RunRef<TipWatcher> instance;

  /// The tip panel, shown while a tip is up.
  Ref<SceneObject> panel;
  Ref<Text> titleText;
  Ref<Text> bodyText;
  std::vector<TipText> tips;
  /// How near a threat must be to count as met, world units.
  float reach = 80.0f;

  void OnCreate() override;
  void OnDestroy() override;
  void OnUpdate() override;

  /// The tip on the screen, or empty.
  const std::string& Showing() const { return showing_; }
  /// Shows the tip `name` now (once per save); false when it was shown before or is unknown.
  bool Show(const std::string& name);
  /// The tip's button: hides it and lets the level go on.
  void Close();

  /// The tip names the watcher knows how to spot.
  static bool IsKnownTip(const std::string& name);

 private:
  std::string showing_;
  /// The tips of `tips` already shown, read from the save once per level (a read every frame
  /// would cost more than the check).
  std::vector<bool> seen_;
};

}  // namespace duckrail
