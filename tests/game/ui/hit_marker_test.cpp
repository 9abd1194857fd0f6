#include "game/player/hit_marker.h"

#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_rect.h"
#include "tests/game/ui/menu_helpers.h"

namespace duckrail {
namespace {

class HitMarkerTest : public MenuFixture {
 protected:
  /// A marker with its image of rest size 40 × 40, on a level frozen in game time.
  HitMarker& MakeMarker() {
    LoadLevel();
    Time::SetScale(0.0f);
    SceneObject& object = ActiveScene().CreateObject("Marker");
    object.SetActive(false);
    rect = &object.AddComponent<UiRect>();
    rect->sizeDelta = {40.0f, 40.0f};
    UiImage& picture = object.AddComponent<UiImage>();
    HitMarker& marker = object.AddComponent<HitMarker>();
    marker.image = &picture;
    object.SetActive(true);
    Step(step_);
    return marker;
  }
  UiRect* rect = nullptr;
  static constexpr float step_ = 0.3f / 20.0f;  // the frames fall on the stages' edges
};

TEST_F(HitMarkerTest, PopsInFadesOutAndGoesAfterItsDurationOfRealTime) {
  HitMarker& marker = MakeMarker();
  ASSERT_FLOAT_EQ(marker.duration, 0.3f);
  const float step = step_;
  marker.Show(true);
  EXPECT_FLOAT_EQ(rect->sizeDelta.x, 40.0f * marker.popScale);
  EXPECT_FLOAT_EQ(marker.image->color.a, marker.killColor.a);
  // The first fifth pops it back to its rest size, at full strength.
  Step(step, 4);
  EXPECT_NEAR(rect->sizeDelta.x, 40.0f, 1e-3f);
  EXPECT_NEAR(marker.image->color.a, marker.killColor.a, 1e-4f);
  // It holds until half its time, then fades: three quarters in, half of it is left.
  Step(step, 11);
  EXPECT_NEAR(marker.image->color.a, marker.killColor.a * 0.5f, 1e-3f);
  Step(step, 4);
  EXPECT_TRUE(marker.Showing());
  Step(step, 2);
  EXPECT_FALSE(marker.Showing());
  EXPECT_FALSE(marker.image->Enabled());
  EXPECT_FLOAT_EQ(rect->sizeDelta.x, 40.0f);
  Time::SetScale(1.0f);
}

}  // namespace
}  // namespace duckrail
