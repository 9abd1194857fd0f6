#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/content/content.h"
#include "tests/support/scene_fixture.h"

namespace duckrail {
namespace {

namespace fs = std::filesystem;

class HunterCheckTest : public SceneFixture {};

TEST_F(HunterCheckTest, TheRigsNumberedChildrenAreChecked) {
  Game();  // registers every type and the checks
  const fs::path content = dataDir.Path() / "content";
  fs::copy("content", content, fs::copy_options::recursive);
  const fs::path rig = content / "templates" / "Hunter.json";
  nlohmann::ordered_json doc = nlohmann::ordered_json::parse(std::ifstream(rig));
  std::swap(doc["children"][0], doc["children"][2]);  // the view pivot where the guns go
  std::ofstream(rig) << doc.dump(1);
  const auto faults = ValidateContent(content.string());
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_NE(faults[0].find("Hunter.json: /children/0: child 0 holds the gun's camera"),
            std::string::npos);
  EXPECT_NE(faults[1].find("Hunter.json: /children/2: child 2 is the view pivot"),
            std::string::npos);
}

// The references the rig's behaviours cannot work without are refused when a file leaves
// them out or null, with the place of the value (or of the component when none is written).
TEST_F(HunterCheckTest, TheRigsRequiredReferencesAreRefusedWhenUnset) {
  Game();
  struct Case {
    const char* component;
    const char* field;
    bool erase;  // left out rather than set to null
    std::string fault;
  };
  const std::vector<Case> cases = {
      {"SimpleGun", "viewPoint", false,
       "Hunter.json: /components/SimpleGun/viewPoint: SimpleGun cannot work without its viewPoint"},
      {"SimpleGun", "viewPoint", true,
       "Hunter.json: /components/SimpleGun/viewPoint: SimpleGun cannot work without its viewPoint"},
      {"FirstPersonController", "rotator", true,
       "Hunter.json: /components/FirstPersonController/rotator: FirstPersonController cannot "
       "work without its rotator"},
      {"FirstPersonController", "cameraTransform", false,
       "Hunter.json: /components/FirstPersonController/cameraTransform: FirstPersonController "
       "cannot work without its cameraTransform"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + (c.erase ? " left out" : " null"));
    const fs::path content = dataDir.Path() / "content";
    fs::remove_all(content);
    fs::copy("content", content, fs::copy_options::recursive);
    const fs::path rig = content / "templates" / "Hunter.json";
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(std::ifstream(rig));
    auto& fields = doc["components"][c.component];
    if (c.erase) {
      fields.erase(c.field);
    } else {
      fields[c.field] = nullptr;
    }
    std::ofstream(rig, std::ios::trunc) << doc.dump(1);
    const auto faults = ValidateContent(content.string());
    ASSERT_FALSE(faults.empty());
    EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
  }
}

}  // namespace
}  // namespace duckrail
