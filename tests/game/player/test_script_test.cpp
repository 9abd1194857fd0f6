#include "game/player/test_script.h"

#include <gtest/gtest.h>

#include "engine/core/math.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_rect.h"
#include "tests/game/game_fixture.h"
#include "tests/support/test_helpers.h"

namespace duckrail {
namespace {

class SceneToolsTest : public LevelFixture {
 protected:
  int AuthoringScene() { return 9; }
  /// Moves the mouse over a world point.
  void PointAt(const glm::vec3& world) {
    const glm::vec3 p = Camera::Main()->WorldToScreen(world);
    Script().MouseMove({p.x, p.y});
  }
  std::vector<Transform*> Tiles() { return FindByName("Placed Tiles")->GetTransform().Children(); }
  /// Holds the left button over a world point for `frames` frames, then lets go.
  void HoldOver(const glm::vec3& world, int frames) {
    Script().MouseDown({0, 0});
    PointAt(world);
    Step(kFrame, frames);
    Script().MouseUp({0, 0});
    PointAt(world);
    Step(kFrame);
  }
};

TEST_F(SceneToolsTest, AimMarkerFollowsTheAimPointAlsoWhileTimeIsFrozen) {
  LoadLevel();
  ASSERT_EQ(Time::Scale(), 0.0f);
  TestScript& marker = *ActiveScene().FindFirst<TestScript>();
  EXPECT_EQ(Gm().testScript.Get(), &marker);
  ASSERT_TRUE(marker.crosshairs && marker.bulletTrail);
  // The hunter turns its view while the game is frozen (as the look does).
  Hunter().cameraTransform->SetRotation(Euler({-10.0f, 25.0f, 0.0f}));
  Step(kFrame);
  const glm::vec3 expected = Camera::Main()->WorldToScreen(marker.crosshairs->Position());
  testing::ExpectNear(marker.GetTransform().Position(), expected, 1e-3f);
  EXPECT_GT(expected.z, 0.0f);
  const glm::vec3 toAim =
      glm::normalize(marker.crosshairs->Position() - marker.bulletTrail->Position());
  testing::ExpectNear(marker.bulletTrail->Forward(), toAim, 1e-4f);
}

TEST_F(SceneToolsTest, OrthoMappingOfTheCrosshair) {
  LoadLevel();
  EXPECT_FLOAT_EQ(TestV2::map(5.0f, 0.0f, 10.0f, 100.0f, 200.0f), 150.0f);
  SceneObject& cameraObject = ActiveScene().CreateObject("Ortho");
  cameraObject.GetTransform().SetPosition({10.0f, 20.0f, -5.0f});
  Camera& camera = cameraObject.AddComponent<Camera>();
  camera.orthographic = true;
  camera.orthographicSize = 5.0f;
  SceneObject& grid = ActiveScene().CreateObject("Grid");
  grid.AddComponent<UiRect>().sizeDelta = {200.0f, 100.0f};
  SceneObject& tool = ActiveScene().CreateObject("Tool");
  TestV2& mapper = tool.AddComponent<TestV2>();
  mapper.renderCamera = &camera;
  mapper.inventoryGrid = grid.GetComponent<UiRect>();
  testing::ExpectNear(mapper.RTtoOrthoWorldCoord({50.0f, 25.0f}), glm::vec3(7.5f, 17.5f, 0.0f));
}

TEST_F(SceneToolsTest, TilesAreLaidWhileTheButtonIsHeldAndTheLastOnePointedAtIsDeleted) {
  ASSERT_TRUE(LoadScene(AuthoringScene()));
  Step(kFrame);
  SelectionManager& tool = *ActiveScene().FindFirst<SelectionManager>();
  SceneObject& cell = *FindByName("Cell 2 2");
  const glm::vec3 top = cell.GetTransform().Position();
  PointAt(top);
  Step(kFrame);
  EXPECT_EQ(tool._selection.Get(), &cell.GetTransform());
  EXPECT_EQ(cell.GetComponent<MeshRenderer>()->sharedMaterial, tool.highlightMaterial);

  // Delete with no tile remembered does nothing.
  Script().KeyDown(0x7F);
  Step(kFrame);
  Script().KeyUp(0x7F);
  EXPECT_TRUE(Tiles().empty());

  // Key 3, then a press: one tile of kind 3 on the cell, raised half a unit; the pointer is then
  // over the tile, which is remembered.
  Script().KeyDown('3');
  Step(kFrame);
  Script().KeyUp('3');
  EXPECT_EQ(tool.tileType, SelectionManager::TileType::Type3);
  HoldOver(top, 3);
  ASSERT_EQ(Tiles().size(), 1u);
  EXPECT_EQ(Tiles()[0]->Owner().Name(), "Tile 3");
  testing::ExpectNear(Tiles()[0]->Position(), top + kUp * 0.5f);
  EXPECT_EQ(tool._selectedTile.Get(), Tiles()[0]);
  EXPECT_EQ(cell.GetComponent<MeshRenderer>()->sharedMaterial, tool.defaultMaterial);

  // The pointer leaves for the sky: the tile stays remembered and Delete removes it.
  Script().MouseMove({270.0f, 940.0f});
  Step(kFrame);
  EXPECT_TRUE(tool._selectedTile);
  Script().KeyDown(0x7F);
  Step(kFrame, 2);
  Script().KeyUp(0x7F);
  EXPECT_TRUE(Tiles().empty());
}

TEST_F(SceneToolsTest, HeldButtonLaysATileEveryFrameWhereTilesDoNotBlockThePointer) {
  ASSERT_TRUE(LoadScene(AuthoringScene()));
  testing::TempContent content;
  content.WriteTemplate("Flat Tile", R"({"name": "Flat Tile", "tag": "Tile"})");
  SelectionManager& tool = *ActiveScene().FindFirst<SelectionManager>();
  tool.tileTemplates[0].name = "Flat Tile";
  tool.tileType = SelectionManager::TileType::Type1;
  const glm::vec3 top = FindByName("Cell 1 4")->GetTransform().Position();
  PointAt(top);
  Step(kFrame);
  HoldOver(top, 3);
  ASSERT_EQ(Tiles().size(), 3u);
  for (Transform* tile : Tiles()) testing::ExpectNear(tile->Position(), top + kUp * 0.5f);

  // A kind beyond the templates places nothing; the keys still work.
  tool.tileType = static_cast<SelectionManager::TileType>(7);
  HoldOver(top, 2);
  EXPECT_EQ(Tiles().size(), 3u);
  Script().KeyDown('5');
  Step(kFrame);
  EXPECT_EQ(tool.tileType, SelectionManager::TileType::Type5);
}

}  // namespace
}  // namespace duckrail
