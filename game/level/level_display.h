// What the level's state shows as it changes: the hunted-duck count, the hearts, the lose panel
// and the travel bar. The level knows no display; the HUD implements this (`UIManager`) and
// holds the run's display slot exactly while it holds its own `instance` slot, so the level
// reaches the display the HUD is, and nothing once the HUD is gone.
#pragma once

namespace duckrail {

class Behaviour;

/// The display of a level's state, implemented by the HUD.
class LevelDisplay {
 public:
  /// The run's display, or null when no live display holds the slot.
  static LevelDisplay* Current();

  /// Shows the number of hunted ducks against the level's total.
  virtual void UpdateHuntedDucksText(int huntedDucks) = 0;
  /// Shows `index` hearts left.
  virtual void UpdatePlayerHearts(int index) = 0;
  /// Shows the lose panel.
  virtual void DisplayLosePanel() = 0;
  /// Starts the hunter-head marker of a travel leg.
  virtual void StartMovingKnob() = 0;
  /// Ends the travel leg on the bars.
  virtual void SetCurrentDistanceBar() = 0;
  /// Fills the current travel bar to `progress` (0 to 1).
  virtual void UpdateTravelProgressBar(float progress) = 0;

 protected:
  LevelDisplay() = default;
  LevelDisplay(const LevelDisplay&) = default;
  LevelDisplay& operator=(const LevelDisplay&) = default;
  ~LevelDisplay() = default;

  /// Makes `display`, which is the behaviour `self`, the run's display.
  static void Hold(Behaviour& self, LevelDisplay& display);
  /// Gives the slot up if `display` holds it.
  static void Release(const LevelDisplay& display);
};

}  // namespace duckrail
