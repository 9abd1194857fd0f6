/*
 * Tests where a renderer's colour comes from. A property block set on the renderer wins over its
 * material, and the material may be its own copy or one shared with others. The tests change one
 * of these and then check both the renderer concerned and its neighbour, to show how far the
 * change reaches. Named materials live in a registry shared by the whole process.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"

namespace duckrail::test {
namespace {

const glm::vec4 kRed{1.0f, 0.0f, 0.0f, 1.0f};
const glm::vec4 kBlue{0.0f, 0.0f, 1.0f, 1.0f};
const glm::vec4 kWhite{1.0f};

class MaterialTest : public ::testing::Test {
 protected:
  // A null material is allowed; such a renderer shows white until it is given one.
  MeshRenderer& MakeRenderer(std::shared_ptr<Material> material) {
    auto& r = ActiveScene().CreateObject("Post").AddComponent<MeshRenderer>();
    r.SetSharedMaterial(std::move(material));
    return r;
  }
  Engine engine;
};

TEST_F(MaterialTest, ColourPropertiesAreReadAndWrittenByName) {
  Material m(kRed);
  EXPECT_EQ(m.GetColor("_Color"), kRed);
  m.SetColor("_Color", kBlue);
  EXPECT_EQ(m.Color(), kBlue);
  EXPECT_FALSE(m.HasColor("_Tint"));
  // A property that was never set reads as all zeros, so HasColor is the way to tell it from a
  // stored transparent black.
  EXPECT_EQ(m.GetColor("_Tint"), glm::vec4(0.0f));
  m.SetColor("_Tint", kRed);
  EXPECT_EQ(m.GetColor("_Tint"), kRed);
  EXPECT_EQ(Material().Color(), kWhite);
}

TEST_F(MaterialTest, OwnMaterialIsACopyButTheSharedOneChangesEveryRenderer) {
  auto shared = MakeMaterial(kRed);
  MeshRenderer& a = MakeRenderer(shared);
  MeshRenderer& b = MakeRenderer(shared);

  // The first GetMaterial call gives this renderer its own copy, which is why the write does not
  // reach the shared material or the other renderer.
  a.GetMaterial().SetColor("_Color", kBlue);
  EXPECT_EQ(a.EffectiveColor(), kBlue);
  EXPECT_EQ(b.EffectiveColor(), kRed);
  EXPECT_EQ(shared->Color(), kRed);
  EXPECT_EQ(&a.GetMaterial(), &a.GetMaterial());  // copied once

  // From here on the two part ways: a change to the shared material shows on b, but a has left it
  // behind.
  shared->SetColor(kWhite);
  EXPECT_EQ(b.EffectiveColor(), kWhite);
  EXPECT_EQ(a.EffectiveColor(), kBlue);

  MeshRenderer& bare = MakeRenderer(nullptr);
  EXPECT_EQ(bare.EffectiveColor(), kWhite);
  // With no material to copy, GetMaterial still yields one that can be written to, and the
  // renderer keeps it.
  bare.GetMaterial().SetColor(kRed);
  EXPECT_EQ(bare.EffectiveColor(), kRed);
}

TEST_F(MaterialTest, PropertyBlockOverridesOnlyItsRenderer) {
  auto shared = MakeMaterial(kRed);
  MeshRenderer& a = MakeRenderer(shared);
  MeshRenderer& b = MakeRenderer(shared);

  MaterialPropertyBlock block;
  // Fills the caller's block; with nothing set on the renderer it comes out empty.
  a.GetPropertyBlock(block);
  EXPECT_TRUE(block.IsEmpty());
  block.SetColor("_Color", kWhite);
  a.SetPropertyBlock(block);
  EXPECT_TRUE(a.HasPropertyBlock());
  EXPECT_EQ(a.EffectiveColor(), kWhite);
  EXPECT_EQ(b.EffectiveColor(), kRed);
  EXPECT_EQ(shared->Color(), kRed);

  // The renderer keeps its own copy: changing the block afterwards needs another Set.
  block.SetColor("_Color", kBlue);
  EXPECT_EQ(a.EffectiveColor(), kWhite);
  MaterialPropertyBlock readBack;
  a.GetPropertyBlock(readBack);
  EXPECT_EQ(readBack.GetColor("_Color"), kWhite);

  // Setting an empty block takes the override away, and the material's colour shows again.
  a.SetPropertyBlock(MaterialPropertyBlock());
  EXPECT_FALSE(a.HasPropertyBlock());
  EXPECT_EQ(a.EffectiveColor(), kRed);
}

TEST_F(MaterialTest, NamedMaterialsAreShared) {
  // The registry outlives a single test, so entries from others are dropped first.
  Materials::Clear();
  auto yellow = Materials::Define("Duck Yellow", Material(glm::vec4(1.0f, 0.8f, 0.2f, 1.0f)));
  EXPECT_EQ(Materials::Find("Duck Yellow"), yellow);
  EXPECT_EQ(yellow->name, "Duck Yellow");
  EXPECT_EQ(Materials::Find("Duck Blue"), nullptr);
  Materials::Clear();
  EXPECT_EQ(Materials::Find("Duck Yellow"), nullptr);
}

}  // namespace
}  // namespace duckrail::test
