/*
 * Tests that render components and materials can be described in JSON and that bad descriptions
 * are refused with a message saying where. Each test writes its files into a temporary directory,
 * loads them from there, and then inspects the spawned components or the captured log. The render
 * types must be registered before a template is loaded, and the material library must be loaded
 * before a template names one of its materials. The content directory and the material registry
 * are shared by the process, so they are put back after each test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/content/templates.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/register.h"
#include "engine/render/virtual_camera.h"
#include "tests/support/temp_dir.h"

namespace duckrail::test {
namespace {

using ::testing::HasSubstr;

class RegisterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterRenderTypes();
    Log::SetEcho(false);
  }
  // Later tests would otherwise look for templates in a directory that is gone and find this
  // test's materials.
  void TearDown() override {
    Templates::SetContentDirectory("content");
    Materials::Clear();
  }
  void Write(const std::string& relative, const std::string& text) { dir.Write(relative, text); }
  // Returns null when the template is refused, which the tests of bad fields rely on. The content
  // directory is set here, before the load, as the load finds the file by name within it.
  SceneObject* SpawnTemplate(const std::string& name) {
    Templates::SetContentDirectory(dir_);
    const Template* tpl = Templates::Load(name);
    return tpl ? Spawn(*tpl) : nullptr;
  }

  Engine engine;
  LogCapture log;
  testing::TempDir dir;
  // Members are built in the order they are declared, so this has to stay below the directory it
  // reads.
  const std::string dir_ = dir.Path().string();
};

TEST_F(RegisterTest, RenderComponentsReadTheirFieldsFromTemplates) {
  Write("settings/materials.json", R"({"Duck Yellow": "#ffcc00", "Glow": {"unlit": true}})");
  // The loader returns a list of faults, so an empty list means success. It runs before the
  // template is spawned because "Duck Yellow" is looked up by name there.
  EXPECT_TRUE(LoadMaterialLibrary(dir_).empty());
  // The children give their materials in different ways: Body and Eye by library name, Beak as an
  // object written in place. Ranges such as lifetime are pairs, and the culling mask is a list of
  // layer numbers.
  Write("templates/Rig.json", R"({
    "name": "Rig",
    "components": {
      "Camera": {"fieldOfView": 50, "clearFlags": "Depth", "depth": 1, "cullingMask": [3],
                 "orthographic": true, "orthographicSize": 7, "viewportRect": [0, 0, 0.5, 1]},
      "VirtualCameraDriver": {"blendTime": 0.8},
      "VirtualCamera": {"priority": 11, "fieldOfView": 45},
      "Light": {"intensity": 0.5, "shadows": false},
      "RenderSettings": {"fog": false, "fogEnd": 90, "skyTopColor": "#0000ff"}
    },
    "children": [
      {"name": "Body", "components": {"MeshRenderer": {"mesh": "Sphere", "flatShading": true,
        "segments": 10, "castShadows": false, "material": "Duck Yellow"}}},
      {"name": "Beak", "components": {"MeshRenderer": {"mesh": "Cone",
        "material": {"color": [1, 0.5, 0, 1], "emission": "#202020"}}}},
      {"name": "Eye", "components": {"MeshRenderer": {"material": "Glow"}}},
      {"name": "Feathers", "components": {"ParticleSystem": {"burstCount": 12,
        "lifetime": [0.2, 0.4], "shape": "Hemisphere", "look": "Square",
        "startColors": ["#ffffff", "#ffee88"], "colorOverLife": [[1,1,1,1], [1,1,1,0]],
        "simulationSpace": "Local", "gravity": 0.3}}}
    ]})");
  SceneObject* rig = SpawnTemplate("Rig");
  // The last log line usually tells why the spawn failed; the empty check is needed because back()
  // on an empty list is undefined.
  ASSERT_NE(rig, nullptr) << (log.Lines().empty() ? "" : log.Lines().back());
  const Camera* camera = rig->GetComponent<Camera>();
  ASSERT_NE(camera, nullptr);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 50.0f);
  EXPECT_EQ(camera->clearFlags, CameraClear::Depth);
  EXPECT_EQ(camera->cullingMask, LayerMask::Of(3));
  EXPECT_TRUE(camera->orthographic);
  // The third number of the viewport is its width, here half the screen.
  EXPECT_FLOAT_EQ(camera->viewportRect.z, 0.5f);
  EXPECT_FLOAT_EQ(rig->GetComponent<VirtualCameraDriver>()->blendTime, 0.8f);
  EXPECT_EQ(rig->GetComponent<VirtualCamera>()->priority, 11);
  EXPECT_FALSE(rig->GetComponent<Light>()->shadows);
  EXPECT_FALSE(rig->GetComponent<RenderSettings>()->fog);
  EXPECT_EQ(rig->GetComponent<RenderSettings>()->skyTopColor, glm::vec4(0, 0, 1, 1));

  const auto* body = rig->GetTransform().Find("Body")->Owner().GetComponent<MeshRenderer>();
  EXPECT_EQ(body->mesh, PrimitiveShape::Sphere);
  EXPECT_TRUE(body->flatShading);
  EXPECT_EQ(body->segments, 10);
  EXPECT_FALSE(body->castShadows);
  // Comparing pointers shows that the named material is shared with the library, not copied.
  EXPECT_EQ(body->sharedMaterial, Materials::Find("Duck Yellow"));
  // The hex pair cc is 204, and 204 / 255 = 0.8.
  EXPECT_EQ(body->EffectiveColor(), glm::vec4(1.0f, 0.8f, 0.0f, 1.0f));
  const auto* beak = rig->GetTransform().Find("Beak")->Owner().GetComponent<MeshRenderer>();
  EXPECT_EQ(beak->EffectiveColor(), glm::vec4(1.0f, 0.5f, 0.0f, 1.0f));
  // The hex pair 20 is 32, so each emission channel is 32 / 255, about 0.125.
  EXPECT_NEAR(beak->EffectiveEmission().r, 32.0f / 255.0f, 1e-4f);
  EXPECT_TRUE(rig->GetTransform().Find("Eye")->Owner().GetComponent<MeshRenderer>()->IsUnlit());

  const auto* fx = rig->GetTransform().Find("Feathers")->Owner().GetComponent<ParticleSystem>();
  EXPECT_EQ(fx->burstCount, 12);
  EXPECT_EQ(fx->shape, ParticleShape::Hemisphere);
  EXPECT_EQ(fx->look, ParticleLook::Square);
  EXPECT_EQ(fx->simulationSpace, ParticleSpace::Local);
  ASSERT_EQ(fx->startColors.size(), 2u);
  EXPECT_EQ(fx->colorOverLife.back().a, 0.0f);

  // The particle methods can be called by name (delayed calls, bindings).
  const TypeInfo* info = fx->GetTypeInfo();
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->FindMethod("Play"), nullptr);
  (*info->FindMethod("Play"))(const_cast<ParticleSystem&>(*fx));
  // No frame is stepped after the call, so the burst of 12 has to be born inside Play itself.
  EXPECT_EQ(fx->ParticleCount(), 12);
}

TEST_F(RegisterTest, BadRenderFieldsAreRefusedWithTheirPath) {
  struct Row {
    std::string components;
    std::string fault;
  };
  // Most rows expect the path to the faulty field; the unknown material is recognised by its
  // message. "colour" is refused because the key is spelled "color", so an unknown key is a fault
  // and is not skipped.
  const Row rows[] = {
      {R"({"MeshRenderer": {"mesh": "Teapot"}})", "/components/MeshRenderer/mesh"},
      {R"({"MeshRenderer": {"material": "No Such Paint"}})", "unknown material"},
      {R"({"MeshRenderer": {"material": {"colour": "#ffffff"}}})", "/material/colour"},
      {R"({"Camera": {"clearFlags": "Sky"}})", "/components/Camera/clearFlags"},
      {R"({"ParticleSystem": {"shape": "Donut"}})", "/components/ParticleSystem/shape"},
  };
  int i = 0;
  for (const Row& row : rows) {
    // Each row gets a name and file of its own, "Bad 0", "Bad 1" and so on, so no row can pick up
    // the template of another.
    const std::string name = "Bad " + std::to_string(i++);
    Write("templates/" + name + ".json", R"({"name": "X", "components": )" + row.components + "}");
    // Cleared so that a match below comes from this row and not from an earlier one.
    log.Clear();
    EXPECT_EQ(SpawnTemplate(name), nullptr) << row.components;
    EXPECT_TRUE(log.ContainsFragment(row.fault)) << row.components;
  }
}

TEST_F(RegisterTest, MaterialLibraryFaultsNameTheFileAndEntry) {
  // A bare number is neither a colour text nor an object, and a text is read as a colour, so an
  // entry cannot name another entry as its value.
  Write("settings/materials.json", R"({"Good": "#00ff00", "Bad": 12, "Alias": "Good"})");
  const std::vector<std::string> faults = LoadMaterialLibrary(dir_);
  // Checked with an assertion because the lines below index both faults, which come in the order
  // of the file's entries.
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_THAT(faults[0], HasSubstr("materials.json"));
  EXPECT_THAT(faults[0], HasSubstr("/Bad"));
  EXPECT_THAT(faults[1], HasSubstr("/Alias"));
  // Faulty entries do not spoil the rest: the good one is still defined.
  EXPECT_NE(Materials::Find("Good"), nullptr);
  // A directory without a library file is not a fault, so having one is optional.
  EXPECT_TRUE(LoadMaterialLibrary(dir_ + "/missing").empty());
}

}  // namespace
}  // namespace duckrail::test
