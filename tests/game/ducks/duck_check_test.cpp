/*
 * Breaks the game's templates one at a time in a copy of the content and looks for the fault that
 * the checks should report. The fixture helper applies one JSON edit to one template, and the test
 * walks a table of edits paired with expected fault texts. The unedited content is validated first
 * and must give no fault, so a fault found later comes from the edit. The last case removes a
 * whole template instead of changing one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "engine/content/content.h"
#include "tests/support/content_copy.h"
#include "tests/support/scene_fixture.h"

namespace duckrail {
namespace {

namespace fs = std::filesystem;
using Doc = nlohmann::ordered_json;

class DuckCheckTest : public SceneFixture {
 protected:
  /// The faults of a copy of the content whose template `name` was changed by `edit`.
  std::vector<std::string> ValidateEdited(const std::string& name,
                                          const std::function<void(Doc&)>& edit) {
    Game();  // registers every type and the checks
    return testing::ValidateEditedCopy(dataDir.Path(), fs::path("templates") / (name + ".json"),
                                       edit);
  }
  static bool Has(const std::vector<std::string>& faults, const std::string& fragment) {
    return testing::HasFault(faults, fragment);
  }
};

TEST_F(DuckCheckTest, TheFightingDucksAndTheFurnitureKeepTheirLayout) {
  Game();
  EXPECT_TRUE(ValidateContent("content").empty());
  struct Case {
    std::string templateName;
    std::function<void(Doc&)> edit;
    std::string fault;
  };
  const std::vector<Case> cases = {
      {"Water Duck", [](Doc& d) { d["components"].erase("DeathManager"); },
       "Water Duck.json: /components: the root carries the DeathManager"},
      {"Water Duck", [](Doc& d) { d["children"][0]["components"].erase("Animator"); },
       "child 0 is the model with the animation states \"Walk\" and \"Fly\""},
      {"Distance Duck", [](Doc& d) { d["components"]["DistanceDuckController"] = Doc::object(); },
       "the generator adds the DistanceDuckController"},
      {"Distance Duck", [](Doc& d) { d["children"][0]["components"].erase("DistanceDuckManager"); },
       "a child of the root carries the collider shots hit"},
      {"Barricade", [](Doc& d) { d["tag"] = "Untagged"; }, "a barricade is tagged \"Obstacle\""},
      {"Water",
       [](Doc& d) {
         // Every tile loses its collider, so the case doesn't depend on which tile the check looks
         // at.
         for (auto& tile : d["children"]) tile["components"].erase("BoxCollider");
       },
       "water holds box colliders, one per tile"},
  };
  for (const Case& c : cases) {
    const auto faults = ValidateEdited(c.templateName, c.edit);
    // On a miss the message gives the expected text and the first fault reported; front() must not
    // be called on an empty list.
    EXPECT_TRUE(Has(faults, c.fault)) << c.fault << "\n"
                                      << (faults.empty() ? "(no fault)" : faults.front());
  }
  // fs::copy with only the recursive option throws on a file that already exists, so the target is
  // cleared first; remove_all accepts a missing path.
  fs::remove_all(dataDir.Path() / "content");
  fs::copy("content", dataDir.Path() / "content", fs::copy_options::recursive);
  fs::remove(dataDir.Path() / "content" / "templates" / "Bullet.json");
  EXPECT_TRUE(Has(ValidateContent((dataDir.Path() / "content").string()),
                  "the template \"Bullet\" is missing (needed by the game)"));
}

}  // namespace
}  // namespace duckrail
