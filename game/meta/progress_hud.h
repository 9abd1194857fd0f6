// The progress the display shows around the design's HUD: on the start screen the level, the
// gem total and the map and shop buttons; in play the level's score with a "+10" rising from
// each hit; on the win panel the stars, the sum "score × post = gems" and the total counting
// up; on the lose panel how far the run came and the best on this level. It also keeps a won
// run's stars and score in the save.
//
// It watches the level (GameManager, UIManager) and never changes what they decide: each part
// shows while the design's panel it belongs to shows.
#pragma once

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace duckrail {

class SceneObject;
class Text;
class UiRect;

/// The start screen's, the HUD's and the end panels' progress texts.
class ProgressHud : public Behaviour {
 public:
  static RunRef<ProgressHud> instance;

  /// Shown with the shoot tutorial: the level, the gems, the map and shop buttons.
  Ref<SceneObject> startInfo;
  Ref<Text> startLevelText;
  Ref<Text> startGemText;
  /// Shown with the in-game panel: the level's score and the rising "+N" of the last hits.
  Ref<Text> scoreText;
  Ref<Text> scorePopup;
  /// How far the "+N" rises, reference pixels, and how long it shows, seconds of game time.
  float popupRise = 140.0f;
  float popupLife = 0.7f;
  /// Shown with the win panel: three stars, the sum and the gem total.
  Ref<SceneObject> winSummary;
  std::vector<Ref<Text>> stars;
  Ref<Text> sumText;
  Ref<Text> totalText;
  /// Shown with the lose panel.
  Ref<SceneObject> loseSummary;
  Ref<Text> loseDucksText;
  Ref<Text> losePlatformText;
  Ref<Text> loseBestText;

  void OnCreate() override;
  void OnDestroy() override;
  void OnStart() override;
  void OnLateUpdate() override;
  /// After the display's own first frame.
  int ExecutionOrder() const override { return 10; }

  /// The level this scene plays (its build index).
  static int PlayedLevel();
  /// The platform the hunter faces, counted from 1 (0 before the first one).
  int PlatformReached() const { return platformReached_; }
  /// Stars of the win shown on the win panel (0 before a win).
  int WinStars() const { return winStars_; }

 private:
  void ShowStartInfo();
  void FollowScore();
  void TrackPlatform();
  void RecordWin();
  void FillLoseSummary();
  Routine CountUp();

  int lastScore_ = 0;
  int popupAmount_ = 0;
  float popupAge_ = -1.0f;
  float popupBaseY_ = 0.0f;
  int platformReached_ = 0;
  int platformCount_ = 0;
  int winStars_ = 0;
  int gemsBefore_ = 0;
  bool recorded_ = false;
  bool winShown_ = false;
  bool loseShown_ = false;
};

}  // namespace duckrail
