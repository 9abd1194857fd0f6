/*
 * Checks how rects get their place and size, first through the two pure functions for canvas scale
 * and anchor placement, then through real objects on a canvas. A rect is placed inside its
 * parent's rect, turned and scaled by its transform, and mapped to pixels by the canvas scale. The
 * later tests go back along that path, with hit tests that take a pixel into the rect's own space
 * and a reparenting that keeps the pixels. The last one compares the frames handed out by the
 * canvas walk with those each rect works out alone.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_module.h"
#include "engine/ui/ui_rect.h"

namespace duckrail {
namespace {

void ExpectNear(glm::vec2 actual, glm::vec2 expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

struct ScaleCase {
  glm::vec2 screen;
  ScreenMatchMode mode;
  float match;
  float expected;
};

// The scale comes from two ratios, screen width and height over the reference. Expand takes the
// smaller and Shrink the larger: 1920×1080 gives 1.778 and 0.5625. MatchWidthOrHeight goes from
// the width ratio at 0 to the height ratio at 1 and blends them by powers, so halfway between 2
// and 1 is √2 and not 1.5.
TEST(CanvasScale, FollowsTheScreenSideTheModeAsksFor) {
  const glm::vec2 reference(1080, 1920);
  const ScaleCase cases[] = {
      {{540, 960}, ScreenMatchMode::Expand, 0.0f, 0.5f},       // same shape, half size
      {{1080, 2340}, ScreenMatchMode::Expand, 0.0f, 1.0f},     // tall phone: width rules
      {{1920, 1080}, ScreenMatchMode::Expand, 0.0f, 0.5625f},  // landscape: height rules
      {{1920, 1080}, ScreenMatchMode::Shrink, 0.0f, 1920.0f / 1080.0f},
      {{2160, 1920}, ScreenMatchMode::MatchWidthOrHeight, 0.0f, 2.0f},
      {{2160, 1920}, ScreenMatchMode::MatchWidthOrHeight, 1.0f, 1.0f},
      {{2160, 1920}, ScreenMatchMode::MatchWidthOrHeight, 0.5f, std::sqrt(2.0f)},
  };
  for (const ScaleCase& c : cases) {
    EXPECT_NEAR(CanvasScale(c.screen, reference, c.mode, c.match), c.expected, 1e-4f)
        << c.screen.x << "x" << c.screen.y << " mode " << static_cast<int>(c.mode);
  }
}

struct PlaceCase {
  const char* name;
  glm::vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  glm::vec2 pivotPosition, size;
};

TEST(PlaceRect, AnchorsPivotPositionAndSize) {
  // Parent 400×200 with its pivot in the middle: its own space runs from (-200,-100) to (200,100).
  const UiBox parent{{-200, -100}, {200, 100}};
  // The size is the span between the anchors plus sizeDelta: 400 - 20 = 380 and 200 - 40 = 160 for
  // the margins. The pivot lands at the pivot's share of the anchor span, plus anchoredPosition.
  // Stretched across with the pivot at the left, that is -200 + 5 = -195.
  const PlaceCase cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 20}, {0, 0}, {50, 20}},
      {"offset from centre",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0},
       {10, -5},
       {50, 20},
       {10, -5},
       {50, 20}},
      {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 20}, {190, 90}, {50, 20}},
      {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {30, 30}, {-200, -100}, {30, 30}},
      {"stretched with margins",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {0, 0},
       {-20, -40},
       {0, 0},
       {380, 160}},
      {"stretched across, pivot left",
       {0, 0.5f},
       {1, 0.5f},
       {0, 0.5f},
       {5, 0},
       {0, 30},
       {-195, 0},
       {400, 30}},
      {"bar fill edge at 0.25",
       {0.25f, 0},
       {0.25f, 1},
       {0.5f, 0.5f},
       {0, 0},
       {20, 0},
       {-100, 0},
       {20, 200}},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RectPlacement p =
        PlaceRect(parent, c.anchorMin, c.anchorMax, c.pivot, c.anchoredPosition, c.sizeDelta);
    ExpectNear(p.pivotPosition, c.pivotPosition);
    ExpectNear(p.size, c.size);
  }
}

class UiLayout : public ::testing::Test {
 protected:
  UiLayout() { Screen::SetSize(540, 960); }
  // The screen size is set through a static call and not through the engine, so a test that
  // changes it puts it back for the ones that follow.
  ~UiLayout() override { Screen::SetSize(540, 960); }

  UiRect& AddCanvas() {
    SceneObject& o = CreateObject("UI Canvas");
    o.AddComponent<UiRect>();
    o.AddComponent<Canvas>();
    return *o.GetComponent<UiRect>();
  }
  UiRect& AddRect(const char* name, UiRect& parent, glm::vec2 anchorMin, glm::vec2 anchorMax,
                  glm::vec2 pivot, glm::vec2 position, glm::vec2 sizeDelta) {
    SceneObject& o = CreateObject(name, &parent.GetTransform());
    UiRect& r = o.AddComponent<UiRect>();
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.pivot = pivot;
    r.anchoredPosition = position;
    r.sizeDelta = sizeDelta;
    return r;
  }

  Engine engine;
};

TEST_F(UiLayout, CanvasCoversTheScreenInReferenceUnits) {
  UiRect& canvas = AddCanvas();
  ExpectNear(canvas.Size(), {1080, 1920});
  const auto corners = canvas.ScreenCorners();
  ExpectNear(corners[0], {0, 0});
  ExpectNear(corners[2], {540, 960});

  // A landscape window keeps the full reference height visible and widens the canvas.
  Screen::SetSize(1920, 1080);
  // No engine step runs after the resize, so the size must come from the present screen. The scale
  // is now 1080 / 1920 = 0.5625, which makes the canvas about 3413 units wide.
  ExpectNear(canvas.Size(), {1920.0f / 0.5625f, 1920});
}

TEST_F(UiLayout, WidgetsLandOnTheScreenThroughTheCanvasScale) {
  UiRect& canvas = AddCanvas();
  UiRect& corner = AddRect("corner", canvas, {1, 1}, {1, 1}, {1, 1}, {-20, -20}, {200, 100});
  const auto c = corner.ScreenCorners();
  ExpectNear(c[2], {530, 950});  // top-right: 20 units = 10 pixels in from the corner
  ExpectNear(c[0], {430, 900});  // bottom-left: 200×100 units = 100×50 pixels
  EXPECT_TRUE(corner.ContainsScreenPoint({500, 920}));
  // The left edge is at 430, so this point misses by 10 pixels.
  EXPECT_FALSE(corner.ContainsScreenPoint({420, 920}));

  // Children follow their parent's rect; a transform scale grows a rect about its pivot.
  UiRect& inner = AddRect("inner", corner, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  inner.GetTransform().SetLocalScale({0.5f, 0.5f, 1});
  const auto i = inner.ScreenCorners();
  // Unscaled, the inner rect would fill its parent from (430, 900) to (530, 950). Halving it about
  // the centre (480, 925) leaves 25 pixels to each side and 12.5 up and down.
  ExpectNear(i[0], {455, 912.5f});
  ExpectNear(i[2], {505, 937.5f});
}

TEST_F(UiLayout, TurnedRectsHitTestInTheirOwnSpace) {
  UiRect& canvas = AddCanvas();
  UiRect& bar = AddRect("bar", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 40});
  bar.GetTransform().SetLocalRotation(AngleAxis(90.0f, {0, 0, 1}));
  // Turned upright: 20 pixels wide, 200 tall around the screen centre (270, 480).
  EXPECT_TRUE(bar.ContainsScreenPoint({270, 570}));
  // This point is 80 pixels to the side, inside the bar as it lay before the turn. It misses only
  // if the test point is turned back into the bar's own space.
  EXPECT_FALSE(bar.ContainsScreenPoint({350, 480}));
}

TEST_F(UiLayout, ReparentingKeepsThePlaceAndSizeOnScreen) {
  UiRect& canvas = AddCanvas();
  UiRect& barA = AddRect("bar A", canvas, {0, 0.5f}, {0.5f, 0.5f}, {0, 0.5f}, {40, 300}, {-60, 30});
  UiRect& barB = AddRect("bar B", canvas, {0.5f, 0}, {1, 0}, {0.5f, 0}, {0, 100}, {-20, 50});
  barB.GetTransform().SetLocalScale({1.5f, 1.5f, 1});
  UiRect& head = AddRect("head", barA, {0.7f, 0.5f}, {0.7f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {64, 64});

  const auto before = head.ScreenCorners();
  // Bar B has another width and a scale of 1.5, so the head's 64 units would show as 96 there, at
  // another place. Keeping the place has to make up for both.
  head.SetParent(&barB.GetTransform(), true);
  EXPECT_EQ(head.GetTransform().Parent(), &barB.GetTransform());
  const auto after = head.ScreenCorners();
  for (int k = 0; k < 4; ++k) ExpectNear(after[k], before[k]);
  // The anchors stay: moving the anchor x now slides the head along its new bar.
  ExpectNear(head.anchorMin, {0.7f, 0.5f});

  // Without keeping the place, the same settings apply inside the new parent.
  head.SetParent(&barA.GetTransform(), false);
  // The settings were changed to suit bar B, so inside bar A they no longer give the first
  // position.
  EXPECT_NE(head.ScreenCorners()[0], before[0]);
}

// The walk over the canvases hands each graphic the frame the rect works out on its own, also
// below a nested canvas, a turned and scaled rect and an object without a rect, and a point
// over the nested canvas's picture finds it.
TEST_F(UiLayout, TheCanvasWalkGivesEachGraphicItsOwnFrame) {
  UiModule& ui = InstallUi(engine);
  UiRect& canvas = AddCanvas();
  UiRect& panel = AddRect("panel", canvas, {0, 0}, {1, 0.5f}, {0.5f, 0}, {10, 20}, {-40, -30});
  panel.GetTransform().SetLocalRotation(AngleAxis(10.0f, {0, 0, 1}));
  panel.GetTransform().SetLocalScale({1.25f, 0.8f, 1});
  UiRect& nested =
      AddRect("nested canvas", panel, {0.2f, 0.2f}, {0.8f, 0.8f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  nested.Owner().AddComponent<Canvas>();
  SceneObject& plain = CreateObject("no rect", &nested.GetTransform());
  UiRect& icon = AddRect("icon", nested, {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {60, 40});
  // AddRect needs a parent with a rect, so the icon is made under the nested canvas and then moved
  // below the object that has none.
  icon.SetParent(&plain.GetTransform(), false);
  std::vector<const UiRect*> withPictures = {&canvas, &panel, &nested, &icon};
  for (const UiRect* r : withPictures) r->Owner().AddComponent<UiImage>();

  std::vector<const UiRect*> seen;
  ui.ForEachGraphic([&](const Graphic& g, const RectFrame& frame) {
    const UiRect* rect = g.Owner().GetComponent<UiRect>();
    // Inside a lambda a failed ASSERT leaves only this call; the walk goes on to the next graphic.
    ASSERT_NE(rect, nullptr);
    seen.push_back(rect);
    const RectFrame own = rect->Frame();
    ExpectNear(frame.local.min, own.local.min);
    ExpectNear(frame.local.max, own.local.max);
    for (int k = 0; k < 4; ++k)
      ExpectNear(UiApply(frame.toScreen, own.local.min + glm::vec2(k)),
                 UiApply(own.toScreen, own.local.min + glm::vec2(k)));
  });
  // Comparing the whole lists checks the order as well, parents before children, and that no
  // graphic is visited twice below the nested canvas.
  EXPECT_EQ(seen, withPictures);

  const auto c = nested.ScreenCorners();
  // The midpoint of two opposite corners is the rect's centre however it is turned. The panel's
  // picture lies under the same point, so the nested one has to win.
  const glm::vec2 insideNested = (c[0] + c[2]) * 0.5f;
  const Graphic* hit = ui.Raycast(insideNested);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(&hit->Owner(), &nested.Owner());
}

}  // namespace
}  // namespace duckrail
