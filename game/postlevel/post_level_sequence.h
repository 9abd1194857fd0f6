// The post-level half of GameManager: from the boss's death to the win panel. The hunter's final
// run prepares it and starts it; the carry takes the limp boss to the end of the last platform,
// the tapping step fills the power bar ("PostLevelTimer", started by the display's tap area or by
// itself), the throw releases the body over the posts, and the end check multiplies the score by
// the post under the resting body into the gem total "GEM"; two seconds later the win panel
// shows. The state it keeps and shares (`bossDuck`, `barAmount`, `postReached` ...) is the
// manager's own (game/level/game_manager.h); this half adds its steps.
#pragma once

#include "engine/core/routine.h"
#include "game/level/game_manager.h"

namespace duckrail {

/// The GameManager of a level scene, with its post-level half: the type the scenes'
/// "GameManager" is made as. Its steps are registered under the manager's name.
class PostLevelSequence final : public GameManager {
 public:
  /// The end check of the throw, then the taps of the tapping step.
  void OnUpdate() override;
  void SetVCPostLevel() override;
  void PostLevelPreparation() override;
  void StartPostLevel() override;
  void StartTimer() override;
  /// The carry to the end of the last platform.
  Routine GoToThrowPoint();
  /// Leaves the rail controls behind and switches to the tapping camera.
  void ArrowClicked();
  /// The tapping timer: `kTapSeconds`, then the throw.
  Routine PostLevelTimer();
  /// Releases and throws the boss.
  void ThrowTheDuck();
  /// Arms the end check.
  void SetThrow();
  /// Shows the win panel 2 seconds after the body came to rest.
  Routine DisplayWinMenu(int finalScore);
  /// The end check: the post under the resting body multiplies the score into "GEM".
  void FinishThrow();

  /// Seconds of tapping before the throw.
  static constexpr float kTapSeconds = 2.5f;
  /// Seconds the tapping step waits for a first tap before its timer starts by itself.
  static constexpr float kTapWaitSeconds = 3.0f;
  /// Seconds after the release by which the throw ends even if the body never comes to rest.
  static constexpr float kMaxFlightSeconds = 8.0f;

 private:
  // Game time at which the end check was armed (0.5 s after the release).
  double armedTime_ = 0.0;
};

}  // namespace duckrail
