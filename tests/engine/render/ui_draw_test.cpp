/*
 * Exercises the UI draw list and the texture store as plain data, with no renderer running.
 * Rectangles and quads go into a UiDrawList, which cuts them against the clip stack as they are
 * added, and the tests read the resulting corners, UVs and texture ids back. The texture test
 * follows one id through creation, partial and full updates, and destruction.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/canvas_draw.h"

namespace duckrail::test {
namespace {

TEST(UiDrawTest, QuadsKeepTheirOrderCornersAndImageOrientedUvs) {
  UiDrawList list;
  list.AddRect({10.0f, 20.0f, 30.0f, 40.0f}, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
  // The UvRect values run left, top, right, bottom. Corners run bottom-left, bottom-right,
  // top-right, top-left, so uvs[3] pairs the left 0.25 with the top 0.5.
  list.AddQuad({0.0f, 0.0f, 8.0f, 8.0f}, UvRect{0.25f, 0.5f, 0.75f, 1.0f}, glm::vec4(1.0f), 7);
  ASSERT_EQ(list.Quads().size(), 2u);
  const UiQuad& solid = list.Quads()[0];
  EXPECT_EQ(solid.texture, kWhiteTexture);
  EXPECT_EQ(solid.corners[0], glm::vec2(10.0f, 20.0f));  // bottom-left
  EXPECT_EQ(solid.corners[2], glm::vec2(40.0f, 60.0f));  // top-right
  const UiQuad& textured = list.Quads()[1];
  EXPECT_EQ(textured.texture, 7u);
  // The image's top row (v0) is at the quad's top edge.
  EXPECT_EQ(textured.uvs[3], glm::vec2(0.25f, 0.5f));       // top-left
  EXPECT_EQ(textured.uvs[1], glm::vec2(0.75f, 1.0f));       // bottom-right
  list.AddRect({0.0f, 0.0f, 0.0f, 5.0f}, glm::vec4(1.0f));  // empty: dropped
  EXPECT_EQ(list.Quads().size(), 2u);
  list.Clear();
  EXPECT_TRUE(list.Empty());
}

TEST(UiDrawTest, ClipsCutQuadsAndTheirUvsAndNest) {
  UiDrawList list;
  list.PushClip({0.0f, 0.0f, 100.0f, 100.0f});
  list.PushClip({50.0f, 50.0f, 100.0f, 100.0f});
  const auto clip = list.CurrentClip();
  ASSERT_TRUE(clip.has_value());
  EXPECT_EQ(clip->x, 50.0f);
  // Nested clips intersect: the inner one spans x 50 to 150, the outer ends at 100, so 50 units of
  // width remain.
  EXPECT_EQ(clip->width, 50.0f);
  // A quad half inside the clip keeps the half of its texture that shows.
  list.AddQuad({25.0f, 50.0f, 50.0f, 50.0f}, UvRect{}, glm::vec4(1.0f), 3);
  list.AddRect({0.0f, 0.0f, 10.0f, 10.0f}, glm::vec4(1.0f));  // wholly outside
  std::array<glm::vec2, 4> outside = {glm::vec2(0, 0), glm::vec2(5, 0), glm::vec2(5, 5),
                                      glm::vec2(0, 5)};
  list.AddQuad(outside, UvRect{}, glm::vec4(1.0f));
  ASSERT_EQ(list.Quads().size(), 1u);
  const UiQuad& q = list.Quads()[0];
  EXPECT_EQ(q.corners[0], glm::vec2(50.0f, 50.0f));
  EXPECT_EQ(q.corners[2], glm::vec2(75.0f, 100.0f));
  // The quad spans x 25 to 75 and the clip starts at 50, so the cut falls at (50 - 25) / 50 = 0.5
  // of the texture.
  EXPECT_FLOAT_EQ(q.uvs[0].x, 0.5f);
  EXPECT_FLOAT_EQ(q.uvs[2].x, 1.0f);
  list.PopClip();
  list.PopClip();
  list.PopClip();  // one too many: ignored
  EXPECT_FALSE(list.CurrentClip().has_value());
}

TEST(UiDrawTest, TexturesAreStoredAndUpdatedWithoutARenderer) {
  LogCapture log;
  Log::SetEcho(false);
  const std::uint8_t texels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const TextureId id = CreateTexture(2, 2, texels);
  ASSERT_NE(id, kWhiteTexture);
  EXPECT_EQ(TextureSize(id), glm::ivec2(2, 2));
  EXPECT_EQ(TexturePixels(id)[4], 5);
  const std::uint8_t block[] = {99, 98, 97, 96};
  EXPECT_TRUE(UpdateTextureRegion(id, 1, 1, 1, 1, block));
  // Four bytes per texel, rows two texels wide: texel (1, 1) starts at byte (1 * 2 + 1) * 4 = 12.
  EXPECT_EQ(TexturePixels(id)[12], 99);  // the bottom-right texel
  // Column 2 lies past a texture two texels wide, so the update is refused.
  EXPECT_FALSE(UpdateTextureRegion(id, 2, 0, 1, 1, block));
  EXPECT_TRUE(UpdateTexture(id, 1, 1, block));
  EXPECT_EQ(TextureSize(id), glm::ivec2(1, 1));
  DestroyTexture(id);
  EXPECT_EQ(TextureSize(id), glm::ivec2(0, 0));
  EXPECT_EQ(TexturePixels(id), nullptr);
  EXPECT_FALSE(UpdateTexture(id, 1, 1, block));
  EXPECT_EQ(TextureSize(kWhiteTexture), glm::ivec2(1, 1));
  // A zero width yields the white texture's id instead of a new one, and the failure is logged.
  EXPECT_EQ(CreateTexture(0, 4, texels), kWhiteTexture);
  EXPECT_TRUE(log.ContainsFragment("CreateTexture"));
}

}  // namespace
}  // namespace duckrail::test
