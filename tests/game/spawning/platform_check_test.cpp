#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/content/content.h"
#include "engine/core/log.h"
#include "game/spawning/platform.h"
#include "game/spawning/platform_check.h"
#include "tests/support/scene_fixture.h"

namespace duckrail {
namespace {

namespace fs = std::filesystem;

class PlatformCheckTest : public SceneFixture {
 protected:
  /// Where platform 1's fields stand in level 1.
  static constexpr const char* kPlatformOne =
      "Level 1.json: /objects/6/overrides/Platforms/children/1/components/Platform";
  /// A copy of the content folder whose level 1 has platform 1's fields replaced.
  std::vector<std::string> ValidateWithPlatformOne(const nlohmann::ordered_json& fields) {
    return ValidateWithPlatform(1, fields);
  }
  /// A copy of the content folder whose level 1 has platform `index`'s fields replaced.
  std::vector<std::string> ValidateWithPlatform(int index, const nlohmann::ordered_json& fields) {
    Game();  // registers every type and the checks
    const fs::path content = dataDir.Path() / "content";
    fs::copy("content", content, fs::copy_options::recursive);
    const fs::path level = content / "scenes" / "Level 1.json";
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(std::ifstream(level));
    for (auto& object : doc["objects"]) {
      if (object.value("name", "") != "Rail") continue;
      auto& platform =
          object["overrides"]["Platforms"]["children"][index]["components"]["Platform"];
      for (const auto& [key, value] : fields.items()) platform[key] = value;
    }
    std::ofstream(level) << doc.dump(1);
    return ValidateContent(content.string());
  }
  static bool Has(const std::vector<std::string>& faults, const std::string& fragment) {
    for (const auto& f : faults) {
      if (f.find(fragment) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(PlatformCheckTest, LevelOneIsSoundAndBrokenDuckPlansAreNamed) {
  Game();
  EXPECT_TRUE(ValidateContent("content").empty());
  const std::string at = kPlatformOne;
  struct Case {
    nlohmann::ordered_json fields;
    std::string fault;
  };
  const std::vector<Case> cases = {
      {{{"duckNumbers", 4}}, at + "/duckIntervals: needs a delay for each of the 4"},
      {{{"duckType", {"Normal", "Normal"}}}, at + "/duckType: needs a kind for each of the 3"},
      {{{"pattern", {"Pattern1", "Pattern2"}}},
       at + "/duckType/2: a flying duck needs its flight pattern"},
      {{{"duckType", {"Normal", "Water", "Normal"}}},
       at + "/duckType/1: a swimming duck needs its water points: record 0"},
      {{{"duckType", {"Normal", "Water", "Normal"}},
        {"waterDuckPointsHolders", {{{"startPoint", "Rail"}, {"endPoint", "Rail"}}}}},
       at + "/duckType/1: water points record 0 needs its highPoint"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dataDir.Path() / "content");
    const auto faults = ValidateWithPlatformOne(c.fields);
    EXPECT_TRUE(Has(faults, c.fault)) << c.fields.dump() << "\n"
                                      << (faults.empty() ? "(no fault)" : faults.front());
  }
}

TEST_F(PlatformCheckTest, ALevelWhoseLastPlatformHoldsNoBossIsNamed) {
  const auto faults = ValidateWithPlatform(4, {{"duckNumbers", 1},
                                               {"duckIntervals", {1.0}},
                                               {"pattern", {"Pattern1"}},
                                               {"duckType", {"Normal"}}});
  EXPECT_TRUE(Has(faults,
                  "children/4/components/Platform: the last platform of a level holds the "
                  "boss entry"))
      << (faults.empty() ? "(no fault)" : faults.front());
}

TEST_F(PlatformCheckTest, AnEmptyLevelIsRefusedByValidateAndByTheGame) {
  Game();  // registers every type and the checks
  const fs::path content = dataDir.Path() / "content";
  fs::copy("content", content, fs::copy_options::recursive);
  std::ofstream(content / "scenes" / "Level 3.json", std::ios::trunc) << "{\"objects\": []}";
  const auto faults = ValidateContent(content.string());
  ASSERT_EQ(faults.size(), 1u) << (faults.empty() ? "(no fault)" : faults.front());
  EXPECT_NE(faults[0].find("Level 3.json: /objects: " + std::string(kNothingToPlayFault)),
            std::string::npos)
      << faults[0];

  Runner game([&] {
    RunnerOptions options;
    options.contentDir = content;
    options.inMemoryPrefs = true;
    return options;
  }());
  std::string error;
  ASSERT_TRUE(game.Start(error)) << error;
  EXPECT_FALSE(game.GetEngine().LoadSceneNow(3));
  EXPECT_NE(game.GetEngine().LoadFailure().find(kNothingToPlayFault), std::string::npos)
      << game.GetEngine().LoadFailure();
}

}  // namespace
}  // namespace duckrail

namespace duckrail {
namespace {

// Level data beyond the limits the game can live with is refused by --validate and by the game
// itself, with the same lines: the game never builds such a level.
TEST_F(PlatformCheckTest, TheGameRefusesTheLevelsValidateRefuses) {
  const std::string at = kPlatformOne;
  struct Case {
    nlohmann::ordered_json fields;
    std::string fault;
  };
  const std::vector<Case> cases = {
      {{{"duckNumbers", 2147483647}}, at + "/duckNumbers: expected a number from 0 to 50"},
      {{{"duckNumbers", -2147483648}}, at + "/duckNumbers: expected a number from 0 to 50"},
      {{{"duckIntervals", std::vector<float>(1000, 1.0f)}},
       at + "/duckIntervals: holds more than 50 values"},
      {{{"duckIntervals", {0.5, -1.0, 3.5}}},
       at + "/duckIntervals/1: expected a number from 0 to 120"},
      {{{"duckIntervals", {0.5, 1e300, 3.5}}}, at + "/duckIntervals/1: expected a finite number"},
      {{{"distanceDuckIntervals", std::vector<float>(51, 1.0f)}},
       at + "/distanceDuckIntervals: holds more than 50 values"},
      {{{"duckNumbers", 4}}, at + "/duckIntervals: needs a delay for each of the 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields.dump().substr(0, 80));
    fs::remove_all(dataDir.Path() / "content");
    const auto faults = ValidateWithPlatformOne(c.fields);
    EXPECT_TRUE(Has(faults, c.fault)) << (faults.empty() ? "(no fault)" : faults.front());

    Runner game([&] {
      RunnerOptions options;
      options.contentDir = dataDir.Path() / "content";
      options.inMemoryPrefs = true;
      return options;
    }());
    std::string error;
    ASSERT_TRUE(game.Start(error)) << error;
    LogCapture log;
    EXPECT_FALSE(game.GetEngine().LoadSceneNow(1));
    EXPECT_TRUE(log.ContainsFragment(c.fault)) << (log.Lines().empty() ? "" : log.Lines()[0]);
    EXPECT_EQ(game.GetEngine().ActiveScene().FindFirst<Platform>(), nullptr);
  }
}

}  // namespace
}  // namespace duckrail
