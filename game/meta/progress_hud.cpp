/*
 * Watches the level each late update and mirrors it in the progress texts. OnStart takes the score
 * and gem total that later changes are measured from. OnLateUpdate then follows the platform and
 * the score, records a win, and compares the end panels with the frame before, so that each
 * summary is filled once when its panel appears. RecordWin runs ahead of that comparison because
 * CountUp shows the stars it works out.
 */
#include "game/meta/progress_hud.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/storage/prefs.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "game/level/game_manager.h"
#include "game/meta/progress_store.h"
#include "game/player/first_person_controller.h"
#include "game/spawning/platform.h"
#include "game/ui/ui_manager.h"

namespace duckrail {

RunRef<ProgressHud> ProgressHud::instance;

namespace {

// Asks for the whole hierarchy, so an object that is active under a hidden parent counts as
// hidden.
bool Shown(const Ref<SceneObject>& object) {
  return object && object->ActiveInHierarchy();
}

// Acts only on a change, which lets the per-frame code call it freely; SetText below does the
// same.
void SetActive(const Ref<SceneObject>& object, bool active) {
  if (object && object->ActiveSelf() != active) object->SetActive(active);
}

void SetText(const Ref<Text>& text, std::string value) {
  if (text && text->text != value) text->text = std::move(value);
}

SceneObject* FirstChild(const Ref<SceneObject>& parent) {
  if (!parent) return nullptr;
  Transform* child = parent->GetTransform().GetChild(0);
  return child ? &child->Owner() : nullptr;
}

// The colours of an earned and of a missing star.
constexpr glm::vec4 kStarEarned{1.0f, 0.8f, 0.15f, 1.0f};
constexpr glm::vec4 kStarMissing{0.35f, 0.38f, 0.45f, 0.9f};

}  // namespace

// The build index doubles as the level number, since LevelMap loads a scene by its level.
int ProgressHud::PlayedLevel() {
  return ActiveScene().BuildIndex();
}

void ProgressHud::OnCreate() {
  if (instance && instance.Get() != this) {
    Destroy(*this);
    return;
  }
  instance = this;
  for (const Ref<SceneObject>& part : {startInfo, winSummary, loseSummary}) SetActive(part, false);
  if (scorePopup) {
    scorePopup->Owner().SetActive(false);
    if (UiRect* rect = scorePopup->Owner().GetComponent<UiRect>()) {
      // The resting height is taken once, before the first rise; FollowScore sets the height from
      // it each frame, so the rise does not pile up.
      popupBaseY_ = rect->anchoredPosition.y;
    }
  }
}

void ProgressHud::OnDestroy() {
  if (instance.Get() == this) instance.Reset();
}

void ProgressHud::OnStart() {
  if (IsDestroying()) return;
  const Prefs& prefs = Prefs::Current();
  // The total before this run's winnings, from which CountUp starts.
  gemsBefore_ = progress::Gems(prefs);
  SetText(startLevelText, fmt::format("LEVEL {}", PlayedLevel()));
  SetText(startGemText, std::to_string(gemsBefore_));
  // A level played again from the map shows its own number, not the level the player is on.
  if (UIManager* ui = UIManager::instance.Get(); ui && ui->levelText) {
    SetText(ui->levelText, std::to_string(PlayedLevel()));
  }
  if (GameManager* gm = GameManager::instance.Get()) {
    lastScore_ = gm->Score;
    // The first entry is not counted, in step with TrackPlatform, where index 0 means none
    // reached: 6 entries make 5 platforms. The cast comes before the subtraction, so an empty list
    // gives -1, lifted to 0, instead of wrapping round.
    platformCount_ = std::max(0, static_cast<int>(gm->platforms->size()) - 1);
  }
  SetText(scoreText, fmt::format("SCORE {}", lastScore_));
}

void ProgressHud::OnLateUpdate() {
  if (IsDestroying()) return;
  ShowStartInfo();
  TrackPlatform();
  FollowScore();
  RecordWin();
  UIManager* ui = UIManager::instance.Get();
  const bool win = ui && Shown(ui->winPanel);
  // Only the frame in which the panel's state flips gets through, so CountUp starts once per
  // showing.
  if (win != winShown_) {
    winShown_ = win;
    SetActive(winSummary, win);
    if (win) StartRoutine(CountUp());
  }
  const bool lose = ui && Shown(ui->losePanel);
  if (lose != loseShown_) {
    loseShown_ = lose;
    // Filled before it is shown, so the texts are ready in its first frame.
    if (lose) FillLoseSummary();
    SetActive(loseSummary, lose);
  }
}

void ProgressHud::ShowStartInfo() {
  UIManager* ui = UIManager::instance.Get();
  SceneObject* tutorial = ui ? FirstChild(ui->shootTutPanel) : nullptr;
  SetActive(startInfo, tutorial && tutorial->ActiveInHierarchy());
  if (startGemText && Shown(startInfo)) {
    // Read again while the screen shows, as the shop can be opened from here and spend gems.
    SetText(startGemText, std::to_string(progress::Gems(Prefs::Current())));
  }
}

void ProgressHud::TrackPlatform() {
  const GameManager* gm = GameManager::instance.Get();
  const FirstPersonController* hunter = gm ? gm->personController.Get() : nullptr;
  if (!hunter || !hunter->currentPlatform) return;
  const auto& platforms = *gm->platforms;
  for (std::size_t i = 0; i < platforms.size(); ++i) {
    if (platforms[i].Get() == hunter->currentPlatform.Get()) {
      // Keeps the furthest index, so the number does not fall if the hunter's platform changes
      // back.
      platformReached_ = std::max(platformReached_, static_cast<int>(i));
      return;
    }
  }
}

void ProgressHud::FollowScore() {
  const GameManager* gm = GameManager::instance.Get();
  if (!gm) return;
  UIManager* ui = UIManager::instance.Get();
  // The score belongs to play: under an end panel it goes, as the panel covers the HUD.
  const bool inPlay = ui && Shown(ui->inGamePanel) && !Shown(ui->losePanel) && !Shown(ui->winPanel);
  if (scoreText) SetActive(Ref<SceneObject>(&scoreText->Owner()), inPlay);
  if (gm->Score != lastScore_) {
    // A drop in the score updates the text and `lastScore_` but starts no popup.
    const int gained = gm->Score - lastScore_;
    lastScore_ = gm->Score;
    SetText(scoreText, fmt::format("SCORE {}", lastScore_));
    if (gained > 0 && inPlay) {
      // Hits close together add up in the one rising number, which starts again.
      popupAmount_ = popupAge_ >= 0.0f ? popupAmount_ + gained : gained;
      popupAge_ = 0.0f;
    }
  }
  if (!scorePopup) return;
  SceneObject& popup = scorePopup->Owner();
  if (popupAge_ < 0.0f || !inPlay) {
    // -1 means no popup is running. Leaving play ends it at once, so the next hit starts a new
    // sum.
    popupAge_ = -1.0f;
    if (popup.ActiveSelf()) popup.SetActive(false);
    return;
  }
  // The floor of 0.05 keeps a `popupLife` of zero from dividing by zero.
  const float t = std::clamp(popupAge_ / std::max(popupLife, 0.05f), 0.0f, 1.0f);
  if (!popup.ActiveSelf()) popup.SetActive(true);
  SetText(scorePopup, fmt::format("+{}", popupAmount_));
  if (UiRect* rect = popup.GetComponent<UiRect>()) {
    // The rise is quick at first and slows to a stop: at half its life the popup has covered 0.75
    // of the way, 105 of the default 140 pixels.
    rect->anchoredPosition.y = popupBaseY_ + popupRise * (1.0f - (1.0f - t) * (1.0f - t));
  }
  // Opaque for the first 0.6 of its life, then a straight fade: at t = 0.8 alpha is 0.5.
  scorePopup->color.a = t < 0.6f ? 1.0f : 1.0f - (t - 0.6f) / 0.4f;
  scorePopup->outlineColor.a = scorePopup->color.a;
  popupAge_ += Time::Delta();
  if (popupAge_ > popupLife) popupAge_ = -1.0f;
}

void ProgressHud::RecordWin() {
  const GameManager* gm = GameManager::instance.Get();
  // The throw's end check has stored the gems and found the post: the level is won.
  if (recorded_ || !gm || gm->postReached <= 0) return;
  // Set on the first frame that sees the win, so the run is recorded once although this is called
  // every frame.
  recorded_ = true;
  winStars_ = progress::StarsFor(*gm);
  progress::RecordRun(Prefs::Current(), PlayedLevel(), winStars_, gm->Score);
}

void ProgressHud::FillLoseSummary() {
  const GameManager* gm = GameManager::instance.Get();
  if (!gm) return;
  Prefs& prefs = Prefs::Current();
  // Zero stars leave the level's star record alone, but the score may still raise its best. It is
  // recorded before Best is read below, so a new record shows as the best straight away.
  progress::RecordRun(prefs, PlayedLevel(), 0, gm->Score);
  SetText(loseDucksText, fmt::format("DUCKS {} / {}", gm->HuntedDuckAmount, gm->GetDucksCounts()));
  // A run lost before the first platform still reads as platform 1.
  SetText(losePlatformText,
          fmt::format("PLATFORM {} / {}", std::max(platformReached_, 1), platformCount_));
  SetText(loseBestText,
          fmt::format("SCORE {}   BEST {}", gm->Score, progress::Best(prefs, PlayedLevel())));
}

Routine ProgressHud::CountUp() {
  const GameManager* gm = GameManager::instance.Get();
  const int score = gm ? gm->Score : 0;
  const int post = gm ? gm->postReached : 0;
  const int product = post * score;
  const int total = progress::Gems(Prefs::Current());
  // If gems were spent since OnStart and the total is now lower, the count starts at the total
  // rather than running backwards.
  const int from = std::min(gemsBefore_, total);
  for (const Ref<Text>& star : stars) {
    if (!star) continue;
    star->color = kStarMissing;
  }
  SetText(sumText, fmt::format("{} × {}", score, post));
  SetText(totalText, fmt::format("TOTAL {}", from));
  constexpr float kSumAt = 0.4f;
  constexpr float kStarsAt = 0.6f;
  constexpr float kStarGap = 0.35f;
  constexpr float kStarPop = 0.25f;
  constexpr float kCountFrom = 0.8f;
  constexpr float kCountFor = 1.2f;
  float baseSize = 0.0f;
  for (const Ref<Text>& star : stars) {
    // Taken before any pop changes a size. The last star present sets the size for all of them.
    if (star) baseSize = star->fontSize;
  }
  float clock = 0.0f;
  while (true) {
    if (clock >= kSumAt) SetText(sumText, fmt::format("{} × {} = {}", score, post, product));
    for (int i = 0; i < static_cast<int>(stars.size()); ++i) {
      Text* star = stars[i].Get();
      if (!star || i >= winStars_) continue;
      // Each star starts 0.35 s after the one before: the third at 0.6 + 2 * 0.35 = 1.3 s, done at
      // 1.55 s. A negative t means its turn has not come.
      const float t = (clock - kStarsAt - kStarGap * static_cast<float>(i)) / kStarPop;
      if (t < 0.0f) continue;
      star->color = kStarEarned;
      // A pop: up to 1.35 times the size and back.
      const float s = t >= 1.0f ? 1.0f : 1.0f + 0.35f * std::sin(t * 3.14159265f);
      star->fontSize = std::round(baseSize * s);
    }
    const float f = std::clamp((clock - kCountFrom) / kCountFor, 0.0f, 1.0f);
    // Worked out in double, because a float holds whole numbers exactly only up to 2^24 and a
    // large total would come out wrong.
    const std::int64_t shown =
        from + static_cast<std::int64_t>(static_cast<double>(total - from) * f);
    SetText(totalText, fmt::format("TOTAL {}", shown));
    // With three stars this is the later of 2.0 s and 1.9 s. The test comes after the drawing and
    // is strict, so the last pass has shown the full total and the stars at their normal size.
    const float end = std::max(kCountFrom + kCountFor,
                               kStarsAt + kStarGap * static_cast<float>(stars.size()) + kStarPop);
    if (clock > end) break;
    co_await NextFrame();
    // Unscaled time keeps the count running at its own pace whatever the game's time scale.
    clock += Time::UnscaledDelta();
  }
}

}  // namespace duckrail
