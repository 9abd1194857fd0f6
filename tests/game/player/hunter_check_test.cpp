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

}  // namespace
}  // namespace duckrail
