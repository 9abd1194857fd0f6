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

class PostLevelCheckTest : public SceneFixture {
 protected:
  /// The faults of a copy of the content whose file `file` (below content/) `edit` changed.
  std::vector<std::string> ValidateEdited(const std::string& file,
                                          const std::function<void(Doc&)>& edit) {
    Game();  // registers every type and the checks
    return testing::ValidateEditedCopy(dataDir.Path(), file, edit);
  }
  static bool Has(const std::vector<std::string>& faults, const std::string& fragment) {
    return testing::HasFault(faults, fragment);
  }
};

TEST_F(PostLevelCheckTest, TheBossThePostsAndTheThrowKeepWhatThePostLevelNeeds) {
  struct Case {
    std::string file;
    std::function<void(Doc&)> edit;
    std::string fault;
  };
  const std::vector<Case> cases = {
      {"templates/Post Cube.json", [](Doc& d) { d["tag"] = "Untagged"; },
       "Post Cube.json: /tag: a post is tagged \"Post Cube\""},
      {"templates/Post Cube.json",
       [](Doc& d) { d["components"]["MeshRenderer"]["enabled"] = true; },
       "Post Cube.json: /components/MeshRenderer: a post's renderer is hidden until the throw"},
      {"templates/Post Cube.json",
       [](Doc& d) { d["components"]["PostRectangle"].erase("indexText"); },
       "Post Cube.json: /components/PostRectangle/indexText: a post names its label"},
      {"templates/Boss Duck.json",
       [](Doc& d) { d["components"]["BossRaycaster"]["raycastPoints"] = Doc::array(); },
       "Boss Duck.json: /components/BossRaycaster: the boss's raycaster needs its ray points"},
      {"templates/Boss Duck.json",
       [](Doc& d) { d["components"]["BossRaycaster"]["layerMask"] = Doc::array(); },
       "Boss Duck.json: /components/BossRaycaster: the boss's raycaster needs the posts' layers"},
      {"templates/Hunter.json",
       [](Doc& d) { d["components"]["FirstPersonController"]["hand"] = nullptr; },
       "Hunter.json: /components/FirstPersonController/hand: the hunter needs its hand"},
      // Set through the level's own objects: the line names the level file.
      {"scenes/Level 1.json",
       [](Doc& d) {
         for (auto& object : d["objects"]) {
           if (object.value("name", "") == "Game Manager") {
             object["components"]["GameManager"]["worldArrow"] = nullptr;
           }
         }
       },
       "Level 1.json: /objects/3/components/GameManager/worldArrow: the post-level needs "
       "worldArrow"},
      // A post template that is a variant of a template without a post's behaviour.
      {"templates/Post Cube x11.json",
       [](Doc& d) {
         d = Doc{{"template", "Rock"}, {"name", "Post Cube x11"}};
       },
       "/components/PostLevelGenerator/postCubeTemplate: the field names a post template with a "
       "PostRectangle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    const auto faults = ValidateEdited(c.file, c.edit);
    EXPECT_TRUE(Has(faults, c.fault)) << ::testing::PrintToString(faults);
  }
}

// A shallower post is the shared post placed with its own scale: the check sees every component
// the placement brings, so the copy need not repeat them.
TEST_F(PostLevelCheckTest, APostTemplateMayBeAVariantOfThePost) {
  const auto faults = ValidateEdited("templates/Post Cube x11.json", [](Doc& d) {
    d = Doc{{"template", "Post Cube"}, {"name", "Post Cube x11"}, {"scale", d["scale"]}};
  });
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

}  // namespace
}  // namespace duckrail
