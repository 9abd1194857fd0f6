// The part of the level's flow that reaches the behaviours above the level: the first frame's
// wiring of the scene, the platform check that moves the hunter on, the view's shake and the
// hunter's fall and disarming. `GameManager` keeps these members under their own names and runs
// them through the level's flow, which the top of game/ implements (game/level_flow.cpp) and
// installs when the game's types register; so the level calls up through this interface alone
// and names no folder above it.
#pragma once

namespace duckrail {

class GameManager;

/// The level's flow across the subsystems, implemented on top of game/.
class LevelFlow {
 public:
  /// The installed flow, or null before the game's types register.
  static LevelFlow* Current();
  /// Makes `flow` the one the level runs (it lives as long as the program).
  static void Install(LevelFlow& flow);

  /// Finds the scene's platform container, hunter, gun, gestures, generator, boss camera and
  /// post field for `gm` at its first frame, and takes the platform list and the hunter's root.
  virtual void WireScene(GameManager& gm) = 0;
  /// Moves the hunter on when every duck of its platform is hunted or escaped.
  virtual void CheckPermissionToGoToTheNextPlatform(GameManager& gm) = 0;
  /// A short shake of the view.
  virtual void ShakeCamera(GameManager& gm) = 0;
  /// The hunter's body falls backwards under gravity.
  virtual void DropHunter(GameManager& gm) = 0;
  /// Destroys the hunter's movement and gun behaviours.
  virtual void DisactivePlayerFunctionality(GameManager& gm) = 0;

 protected:
  LevelFlow() = default;
  LevelFlow(const LevelFlow&) = default;
  LevelFlow& operator=(const LevelFlow&) = default;
  ~LevelFlow() = default;
};

}  // namespace duckrail
