/*
 * Tests what the UI draws, from fill shapes and built-in pictures up to finished primitives and
 * text. The plain tests call the geometry, sprite, font and markup functions directly and compare
 * numbers. The fixture tests build a canvas on a 540 by 960 screen, add one component to it, and
 * then either paint the module into a fresh painter or ask the component for its layout and links.
 * Sizes are set in canvas units, and two units make one pixel at this screen size, so the expected
 * pixel values are half the numbers passed in.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_module.h"

namespace duckrail {
namespace {

// The sum is signed: a quad wound counter-clockwise with y up counts positive, a reversed one
// negative. Comparing it with a positive area therefore checks the winding too, and overlapping
// quads show up because their shared part is counted twice.
float Area(const std::vector<FillQuad>& quads) {
  float area = 0.0f;
  for (const FillQuad& q : quads) {
    // Shoelace over the four corners (a repeated corner adds nothing).
    for (int i = 0; i < 4; ++i) {
      const glm::vec2 a = q[i];
      const glm::vec2 b = q[(i + 1) % 4];
      area += 0.5f * (a.x * b.y - b.x * a.y);
    }
  }
  return area;
}

// The box starts inside out so that the first corner replaces both limits. An empty list returns
// it that way, with min at 1e9 and max at -1e9, so callers need at least one quad.
UiBox Bounds(const std::vector<FillQuad>& quads) {
  UiBox box{glm::vec2(1e9f), glm::vec2(-1e9f)};
  for (const FillQuad& q : quads) {
    for (const glm::vec2& p : q) {
      box.min = glm::min(box.min, p);
      box.max = glm::max(box.max, p);
    }
  }
  return box;
}

// One fill request with its expected result in the unit square, y up. The meaning of `origin`
// depends on the method: for Horizontal 0 is left and 1 right, for Vertical 0 is bottom and 1 top,
// and for Radial360 the cases start from 0 at the bottom, 2 at the top and 3 at the left.
struct FillCase {
  const char* name;
  FillMethod method;
  int origin;
  bool clockwise;
  float amount;
  float area;
  UiBox bounds;
};

TEST(FillGeometry, CoversTheFilledPartFromItsOrigin) {
  const FillCase cases[] = {
      {"left quarter", FillMethod::Horizontal, 0, true, 0.25f, 0.25f, {{0, 0}, {0.25f, 1}}},
      {"right quarter", FillMethod::Horizontal, 1, true, 0.25f, 0.25f, {{0.75f, 0}, {1, 1}}},
      {"over-full clamps", FillMethod::Horizontal, 0, true, 1.7f, 1.0f, {{0, 0}, {1, 1}}},
      {"bottom 60%", FillMethod::Vertical, 0, true, 0.6f, 0.6f, {{0, 0}, {1, 0.6f}}},
      {"top 60%", FillMethod::Vertical, 1, true, 0.6f, 0.6f, {{0, 0.4f}, {1, 1}}},
      // From the top, clockwise: an eighth reaches the top-right corner.
      {"radial eighth from top",
       FillMethod::Radial360,
       2,
       true,
       0.125f,
       0.125f,
       {{0.5f, 0.5f}, {1, 1}}},
      {"radial quarter from top",
       FillMethod::Radial360,
       2,
       true,
       0.25f,
       0.25f,
       {{0.5f, 0.5f}, {1, 1}}},
      {"radial quarter from top, anticlockwise",
       FillMethod::Radial360,
       2,
       false,
       0.25f,
       0.25f,
       {{0, 0.5f}, {0.5f, 1}}},
      {"radial half from bottom", FillMethod::Radial360, 0, true, 0.5f, 0.5f, {{0, 0}, {0.5f, 1}}},
      {"radial three quarters from left",
       FillMethod::Radial360,
       3,
       true,
       0.75f,
       0.75f,
       {{0, 0}, {1, 1}}},
      {"radial full", FillMethod::Radial360, 1, true, 1.0f, 1.0f, {{0, 0}, {1, 1}}},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto quads = FillGeometry(c.method, c.origin, c.clockwise, c.amount);
    // Area and bounds are needed together. The clockwise and anticlockwise quarters both cover
    // 0.25, and only their bounds tell which side of the middle was filled.
    EXPECT_NEAR(Area(quads), c.area, 1e-4f);
    const UiBox b = Bounds(quads);
    EXPECT_NEAR(b.min.x, c.bounds.min.x, 1e-4f);
    EXPECT_NEAR(b.min.y, c.bounds.min.y, 1e-4f);
    EXPECT_NEAR(b.max.x, c.bounds.max.x, 1e-4f);
    EXPECT_NEAR(b.max.y, c.bounds.max.y, 1e-4f);
  }
  // Nothing to fill must give no quads at all, not quads of zero size; a negative amount counts as
  // zero.
  EXPECT_TRUE(FillGeometry(FillMethod::Radial360, 0, true, 0.0f).empty());
  EXPECT_TRUE(FillGeometry(FillMethod::Horizontal, 0, true, -0.2f).empty());
}

TEST(FillGeometry, RadialFillGrowsWithTheAngle) {
  // A sixteenth from the top, clockwise, ends on the top edge at tan(22.5°) right of the middle.
  const auto quads = FillGeometry(FillMethod::Radial360, 2, true, 0.0625f);
  // The sweep is 360 / 16 = 22.5 degrees, less than the 45 to the corner, so one quad is enough.
  // Its right end is 0.5 + 0.5 * 0.4142, about 0.707.
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_NEAR(Bounds(quads).max.x, 0.5f + 0.5f * std::tan(3.14159265f / 8.0f), 1e-4f);
  EXPECT_NEAR(Bounds(quads).max.y, 1.0f, 1e-4f);
}

TEST(Sprites, PicturesHaveTheirShapes) {
  auto alpha = [](Sprite s, float x, float y) {  // x, y in [-1, 1], y up
    const UiBitmapRef b = SpriteBitmap(s);
    // Maps [-1, 1] to a column: in a picture 64 wide, x = 0 gives 32. At x = 1 the product equals
    // the width, one past the last column, hence the clamp. The row below is flipped because
    // bitmap rows run downwards.
    const int px = std::clamp(static_cast<int>((x + 1.0f) * 0.5f * b->width), 0, b->width - 1);
    const int py = std::clamp(static_cast<int>((1.0f - y) * 0.5f * b->height), 0, b->height - 1);
    return static_cast<int>(b->Alpha(px, py));
  };
  // Checked without the lambda, which dereferences the bitmap and so can't take a sprite that has
  // none.
  EXPECT_EQ(SpriteBitmap(Sprite::None), nullptr);
  EXPECT_EQ(alpha(Sprite::Circle, 0, 0), 255);
  EXPECT_EQ(alpha(Sprite::Circle, 0.95f, 0.95f), 0);
  EXPECT_EQ(alpha(Sprite::Ring, 0, 0), 0);
  EXPECT_EQ(alpha(Sprite::Ring, 0.85f, 0), 255);
  EXPECT_EQ(alpha(Sprite::Heart, 0, 0), 255);
  EXPECT_EQ(alpha(Sprite::Heart, 0, 0.95f), 0);  // the dip between the lobes
  EXPECT_EQ(alpha(Sprite::Heart, -0.45f, 0.6f), 255);
  EXPECT_EQ(alpha(Sprite::Crosshair, 0, 0), 255);
  EXPECT_EQ(alpha(Sprite::Crosshair, 0.2f, 0.2f), 0);
  EXPECT_EQ(alpha(Sprite::Arrow, 0, 0.8f), 255);
  EXPECT_EQ(alpha(Sprite::Arrow, 0.6f, -0.6f), 0);
  EXPECT_EQ(alpha(Sprite::Hand, -0.2f, 0.7f), 255);  // the pointing finger
  EXPECT_EQ(alpha(Sprite::Hand, 0.4f, 0.7f), 0);
}

// Holds an engine with the UI installed and one canvas object. `canvas` is the parent that `Add`
// hangs objects under, so the constructor must set it before a test adds anything.
class UiPaint : public ::testing::Test {
 protected:
  UiPaint() {
    Screen::SetSize(540, 960);
    ui = &InstallUi(engine);
    SceneObject& c = CreateObject("UI Canvas");
    c.AddComponent<UiRect>();
    c.AddComponent<Canvas>();
    canvas = &c.GetTransform();
  }
  template <typename T>
  T& Add(const char* name, glm::vec2 centre, glm::vec2 size) {
    SceneObject& o = CreateObject(name, canvas);
    UiRect& r = o.AddComponent<UiRect>();
    // Both anchors sit on the parent's lower-left corner, so the position is measured from there
    // and `sizeDelta` is the whole size, not an addition to a stretched one.
    r.anchorMin = r.anchorMax = glm::vec2(0.0f);
    r.anchoredPosition = centre;
    r.sizeDelta = size;
    return o.AddComponent<T>();
  }
  // Each call uses a new painter, so a test can change a component and paint again without seeing
  // the earlier primitives.
  std::vector<UiPrimitive> Paint() {
    UiPainter painter;
    ui->Paint(painter);
    return painter.Primitives();
  }

  Engine engine;
  UiModule* ui = nullptr;
  Transform* canvas = nullptr;
};

TEST_F(UiPaint, RoundedRectanglesKeepTheirCornerRadius) {
  UiImage& panel = Add<UiImage>("Panel", {540, 960}, {600, 200});
  panel.sprite = Sprite::RoundedRectangle;
  panel.cornerRadius = 40;
  const auto quads = Paint();
  ASSERT_EQ(quads.size(), 9u);
  // The lower-left corner piece: 40 units = 20 pixels square, from the panel's corner.
  const glm::vec2 corner = quads[0].corners[0];
  // The panel's centre is at pixel (270, 480) and its half size is 150 by 50 pixels, which puts
  // the lower-left corner at (120, 430).
  EXPECT_NEAR(corner.x, 120.0f, 1e-3f);
  EXPECT_NEAR(corner.y, 430.0f, 1e-3f);
  EXPECT_NEAR(quads[0].corners[2].x - corner.x, 20.0f, 1e-3f);
  EXPECT_NEAR(quads[0].corners[2].y - corner.y, 20.0f, 1e-3f);
}

TEST_F(UiPaint, FilledImagesPaintTheirFillOnScreen) {
  UiImage& bar = Add<UiImage>("Bar", {540, 960}, {800, 100});
  bar.type = ImageType::Filled;
  bar.fillAmount = 0.5f;
  const auto quads = Paint();
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_NEAR(quads[0].corners[0].x, 70.0f, 1e-3f);   // the bar's left end
  EXPECT_NEAR(quads[0].corners[1].x, 270.0f, 1e-3f);  // half of 400 pixels further
  // The texture coordinate stops at the middle as well, so the picture is cut off at the fill and
  // not squeezed into the shorter quad.
  EXPECT_NEAR(quads[0].uvs[1].x, 0.5f, 1e-5f);
}

// A rounded bar filled part way is a shorter rounded bar: nine pieces over the filled part,
// corners of the bar's own radius, not a wedge cut from the stretched picture.
TEST_F(UiPaint, AFilledRoundedBarIsAShorterRoundedBar) {
  UiImage& bar = Add<UiImage>("Bar", {540, 960}, {800, 100});
  bar.sprite = Sprite::RoundedRectangle;
  bar.cornerRadius = 40;
  bar.type = ImageType::Filled;
  bar.fillAmount = 0.5f;
  const auto quads = Paint();
  ASSERT_EQ(quads.size(), 9u);
  glm::vec2 lo(1e9f), hi(-1e9f);
  for (const UiPrimitive& q : quads) {
    for (const glm::vec2& c : q.corners) {
      lo = glm::min(lo, c);
      hi = glm::max(hi, c);
    }
  }
  EXPECT_NEAR(lo.x, 70.0f, 1e-3f);         // the bar's left end
  EXPECT_NEAR(hi.x, 270.0f, 1e-3f);        // half of 400 pixels further
  EXPECT_NEAR(hi.y - lo.y, 50.0f, 1e-3f);  // the bar's full height all along
  // The lower-left corner piece is 20 pixels square with the picture's lower-left quarter.
  EXPECT_NEAR(quads[0].corners[2].x - quads[0].corners[0].x, 20.0f, 1e-3f);
  // Together with the 20 pixel size this shows the corner is not stretched: 40 units of radius
  // make 20 pixels, which fits the 200 by 50 pixels of the filled part.
  EXPECT_NEAR(quads[0].uvs[2].x, 0.5f, 1e-5f);
  bar.fillAmount = 0.0f;
  EXPECT_TRUE(Paint().empty());
}

TEST(Fonts, RastersAStringWhiteAtItsMeasuredSize) {
  ASSERT_TRUE(Fonts::Available());
  const UiBitmapRef raster = Fonts::Raster("Ducks 3 / 25", 32);
  ASSERT_NE(raster, nullptr);
  EXPECT_EQ(raster->width, Fonts::MeasureWidth("Ducks 3 / 25", 32));
  EXPECT_EQ(raster->height, Fonts::LineHeight(32));
  EXPECT_GT(raster->width, 100);
  int covered = 0;
  for (int y = 0; y < raster->height; ++y) {
    for (int x = 0; x < raster->width; ++x) covered += raster->Alpha(x, y) > 128;
  }
  // More than a twentieth of the pixels must be mostly opaque, which a blank bitmap of the right
  // size would fail.
  EXPECT_GT(covered, raster->width * raster->height / 20);
  EXPECT_EQ(raster->rgba[0], 255);  // white everywhere, coverage in alpha

  EXPECT_EQ(Fonts::Raster("Ducks 3 / 25", 32), raster);  // cached
  EXPECT_GT(Fonts::MeasureWidth("Ducks", 32, true), Fonts::MeasureWidth("Ducks", 32, false));
  const UiBitmapRef outlined = Fonts::Raster("Ducks 3 / 25", 32, false, 2);
  ASSERT_NE(outlined, nullptr);
  // An outline of 2 adds two rows above and two below, hence 4.
  EXPECT_EQ(outlined->height, raster->height + 4);
  EXPECT_EQ(Fonts::Raster("", 32), nullptr);
}

// `ids` lists the expected links in the order they appear in the markup.
struct MarkupCase {
  const char* markup;
  const char* plain;
  std::vector<std::string> ids;
};

// Ids may stand in double quotes, single quotes or none. Other tags stay in the plain text, a link
// left open still counts, and a tag whose quote never closes stays as ordinary text and makes no
// link.
TEST(TextMarkup, LinkTagsComeOutAndKeepTheirWords) {
  const MarkupCase cases[] = {
      {"no links", "no links", {}},
      {"see <link=\"example.com\">our site</link>!", "see our site!", {"example.com"}},
      {"<link=a>one</link> and <link='b'>two</link>", "one and two", {"a", "b"}},
      {"<link=\"\">empty id</link>", "empty id", {""}},
      {"<b>kept</b> <link=\"x\">open", "<b>kept</b> open", {"x"}},
      {"broken <link=\"x>tag", "broken <link=\"x>tag", {}},
  };
  for (const MarkupCase& c : cases) {
    SCOPED_TRACE(c.markup);
    const ParsedText parsed = ParseTextMarkup(c.markup);
    EXPECT_EQ(parsed.plain, c.plain);
    ASSERT_EQ(parsed.links.size(), c.ids.size());
    for (std::size_t i = 0; i < c.ids.size(); ++i) EXPECT_EQ(parsed.links[i].id, c.ids[i]);
  }
  const ParsedText p = ParseTextMarkup("see <link=\"example.com\">our site</link>!");
  // `begin` and `end` index the plain text, not the markup, and `end` is one past the last
  // character: here 4 and 12.
  EXPECT_EQ(p.plain.substr(p.links[0].begin, p.links[0].end - p.links[0].begin), "our site");
}

TEST_F(UiPaint, LinkUnderAPointAndLabelPixelsWhereTheLabelIs) {
  Text& text = Add<Text>("Links", {540, 960}, {1000, 200});
  text.text = "Follow <link=\"instagram.com/duckrail\">us</link> now";
  text.fontSize = 60;
  text.alignment = TextAnchor::MiddleLeft;
  const RectFrame frame = text.Rect()->Frame();
  const auto boxes = text.LinkBoxes(0, frame);
  ASSERT_EQ(boxes.size(), 1u);
  // Link boxes are in the rect's own coordinates while `LinkAt` takes a screen point, so the
  // frame's transform has to be applied in between.
  const glm::vec2 inLink = UiApply(frame.toScreen, boxes[0].Center());
  EXPECT_EQ(text.LinkAt(inLink), std::optional<std::string>("instagram.com/duckrail"));
  // "Follow" lies left of the link, outside the rect lies nothing.
  EXPECT_EQ(text.LinkAt(UiApply(frame.toScreen, {boxes[0].min.x - 40, boxes[0].Center().y})),
            std::nullopt);
  // The rect spans x from 20 to 520 pixels and y from 430 to 530, so this point is beyond it both
  // ways.
  EXPECT_EQ(text.LinkAt({530, 950}), std::nullopt);

  // The painted label: one quad of glyphs, starting at the rect's left edge, 30 pixels high-ish.
  const auto quads = Paint();
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_NEAR(quads[0].corners[0].x, 20.0f, 1e-3f);
  ASSERT_NE(quads[0].bitmap, nullptr);
  // A font size of 60 units is rasterised at 30 pixels, and the quad below has the same height, so
  // bitmap rows match screen rows one to one.
  EXPECT_EQ(quads[0].bitmap->height, Fonts::LineHeight(30));
  EXPECT_NEAR(quads[0].corners[3].y - quads[0].corners[0].y,
              static_cast<float>(Fonts::LineHeight(30)), 1e-3f);
  EXPECT_LT(quads[0].corners[0].y, 480.0f);
  EXPECT_GT(quads[0].corners[3].y, 480.0f);
}

TEST_F(UiPaint, LongTextsWrapAtSpacesWithinTheRect) {
  Text& text = Add<Text>("Wrapped", {540, 960}, {400, 600});
  text.text = "tap as fast as you can to fill the bar";
  text.fontSize = 60;
  const TextLayout layout = text.Layout(text.Rect()->Frame());
  EXPECT_GT(layout.lines.size(), 1u);
  for (const TextLine& line : layout.lines) {
    EXPECT_LE(line.width, 400.0f + 1e-3f);
    // Line positions are measured from the rect's centre, so a centred line has its middle at x =
    // 0.
    EXPECT_NEAR(line.topLeft.x + line.width * 0.5f, 0.0f, 1e-3f);  // centred
  }
  text.wrap = false;
  EXPECT_EQ(text.Layout(text.Rect()->Frame()).lines.size(), 1u);
  // Wrapping is still off here: a newline in the text breaks the line regardless.
  text.text = "two\nlines";
  EXPECT_EQ(text.Layout(text.Rect()->Frame()).lines.size(), 2u);
}

}  // namespace
}  // namespace duckrail
