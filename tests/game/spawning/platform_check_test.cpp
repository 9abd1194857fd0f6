/*
 * Checks that broken level data is caught by ValidateContent and, in several tests, by the game's
 * own scene loading too. Each case copies the content folder into the test's data directory,
 * changes one level or template as JSON, validates the copy and looks for an expected fragment
 * among the faults. ExpectTheGameRefusesLevelOne then starts a second game on that same copy, so
 * it has to follow a call that left the edited folder in place. The cases change as little as they
 * can, so that the fault found belongs to the rule under test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/content/content.h"
#include "engine/core/log.h"
#include "game/spawning/platform.h"
#include "game/spawning/platform_check.h"
#include "tests/support/scene_fixture.h"

namespace duckrail {
namespace {

namespace fs = std::filesystem;

// Helpers to copy, edit and validate the content. They work on dataDir/content and leave the
// shipped folder as it is; that folder is named by a relative path, so the tests must run from the
// directory that holds it.
class PlatformCheckTest : public SceneFixture {
 protected:
  /// Where platform 1's fields stand in level 1.
  static constexpr const char* kPlatformOne =
      "Level 1.json: /objects/6/overrides/Platforms/children/1/components/Platform";
  /// The game started on the copied content refuses level 1 with `fault` and builds none of it.
  void ExpectTheGameRefusesLevelOne(const std::string& fault) {
    // The lambda is called on the spot because the options must be complete when the Runner is
    // constructed. The content folder is the copy an earlier Validate call left behind.
    Runner game([&] {
      RunnerOptions options;
      options.contentDir = dataDir.Path() / "content";
      options.inMemoryPrefs = true;
      return options;
    }());
    std::string error;
    // Starting must succeed even with a broken level in the content; the refusal is due when the
    // level is loaded. A failed ASSERT here leaves this helper only, and the calling test goes on.
    ASSERT_TRUE(game.Start(error)) << error;
    // Set up after Start, so the fragment is looked for in what the load logs.
    LogCapture log;
    EXPECT_FALSE(game.GetEngine().LoadSceneNow(1));
    EXPECT_TRUE(log.ContainsFragment(fault)) << (log.Lines().empty() ? "" : log.Lines()[0]);
    EXPECT_EQ(game.GetEngine().ActiveScene().FindFirst<Platform>(), nullptr);
  }
  /// A copy of the content folder whose level 1 has platform 1's fields replaced.
  std::vector<std::string> ValidateWithPlatformOne(const nlohmann::ordered_json& fields) {
    return ValidateWithPlatform(1, fields);
  }
  /// A copy of the content folder whose level 1 has platform `index`'s fields replaced.
  std::vector<std::string> ValidateWithPlatform(int index, const nlohmann::ordered_json& fields) {
    Game();  // registers every type and the checks
    const fs::path content = dataDir.Path() / "content";
    // Without an overwrite option fs::copy throws on files that already exist, so a test that
    // calls this in a loop has to remove the copied folder first.
    fs::copy("content", content, fs::copy_options::recursive);
    const fs::path level = content / "scenes" / "Level 1.json";
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(std::ifstream(level));
    for (auto& object : doc["objects"]) {
      if (object.value("name", "") != "Rail") continue;
      // The non-const operator[] creates what it does not find, and an index past the end of the
      // array adds a new child. The index must therefore name a platform the level really has.
      auto& platform =
          object["overrides"]["Platforms"]["children"][index]["components"]["Platform"];
      // Fields are replaced one by one and the rest keep their shipped values. Setting duckNumbers
      // to 4 alone thus leaves the shipped delays in place, too few for the new number.
      for (const auto& [key, value] : fields.items()) platform[key] = value;
    }
    // The stream closes at the end of this statement, before ValidateContent reads the file.
    std::ofstream(level) << doc.dump(1);
    return ValidateContent(content.string());
  }
  /// A copy of the content folder changed by `edit` (given the copy's folder), validated.
  std::vector<std::string> ValidateCopy(const std::function<void(const fs::path&)>& edit) {
    Game();  // registers every type and the checks
    const fs::path content = dataDir.Path() / "content";
    // Every call starts from a fresh copy, so edits do not add up and a test may call this as
    // often as it likes.
    fs::remove_all(content);
    fs::copy("content", content, fs::copy_options::recursive);
    edit(content);
    return ValidateContent(content.string());
  }
  static nlohmann::ordered_json Read(const fs::path& file) {
    // A missing or malformed file makes parse throw, which fails the test at the spot instead of
    // validating some other content.
    return nlohmann::ordered_json::parse(std::ifstream(file));
  }
  static void Write(const fs::path& file, const nlohmann::ordered_json& doc) {
    std::ofstream(file, std::ios::trunc) << doc.dump(1);
  }
  /// Platform `index` of level 1's rail in a parsed level document.
  static nlohmann::ordered_json& LevelOnePlatform(nlohmann::ordered_json& level, int index) {
    // Hands out a reference into the caller's document, so changes show up in the next Write.
    // Adding or removing entries of the objects array can invalidate it.
    for (auto& object : level["objects"]) {
      if (object.value("name", "") == "Rail") {
        return object["overrides"]["Platforms"]["children"][index]["components"]["Platform"];
      }
    }
    // Throws so that an edit meant for the rail can never be skipped in silence.
    throw std::runtime_error("level 1 has no rail");
  }
  // Looks for a part of any line, so a case passes even if its edit causes further faults as well.
  static bool Has(const std::vector<std::string>& faults, const std::string& fragment) {
    for (const auto& f : faults) {
      if (f.find(fragment) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(PlatformCheckTest, LevelOneIsSoundAndBrokenDuckPlansAreNamed) {
  Game();
  // The unedited content must pass, or the faults found below could not be put down to the edits.
  EXPECT_TRUE(ValidateContent("content").empty());
  const std::string at = kPlatformOne;
  struct Case {
    nlohmann::ordered_json fields;
    std::string fault;
  };
  // Platform 1 ships with three entries, as the second fault says. With two patterns left, entry 2
  // is the flying duck without one. Water records are counted by swimmer and not by entry: the
  // Water duck at entry 1 is the first swimmer, so it is record 0 that it lacks, or that lacks a
  // highPoint.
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
    // ValidateWithPlatform does not clear the old copy itself.
    fs::remove_all(dataDir.Path() / "content");
    const auto faults = ValidateWithPlatformOne(c.fields);
    EXPECT_TRUE(Has(faults, c.fault)) << c.fields.dump() << "\n"
                                      << (faults.empty() ? "(no fault)" : faults.front());
  }
}

TEST_F(PlatformCheckTest, ALevelWhoseLastPlatformHoldsNoBossIsNamed) {
  // Child 4 is the last platform of level 1. The number and the three lists all agree on one
  // ordinary duck, so the missing boss is what remains to complain about.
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
  // Exactly one fault: an empty level is summed up in a single line and not listed part by part.
  ASSERT_EQ(faults.size(), 1u) << (faults.empty() ? "(no fault)" : faults.front());
  EXPECT_NE(faults[0].find("Level 3.json: /objects: " + std::string(kNothingToPlayFault)),
            std::string::npos)
      << faults[0];

  // Uses the folder just validated. The game still starts, since only scene 3 is broken.
  Runner game([&] {
    RunnerOptions options;
    options.contentDir = content;
    options.inMemoryPrefs = true;
    return options;
  }());
  std::string error;
  ASSERT_TRUE(game.Start(error)) << error;
  EXPECT_FALSE(game.GetEngine().LoadSceneNow(3));
  // LoadFailure must carry the same constant text as the validator's line.
  EXPECT_NE(game.GetEngine().LoadFailure().find(kNothingToPlayFault), std::string::npos)
      << game.GetEngine().LoadFailure();
}

}  // namespace
}  // namespace duckrail

namespace duckrail {
namespace {

// Level data beyond the limits the game can live with is refused by --validate and by the game
// itself, with the same lines: the game never builds such a level.
// Levels that would otherwise pass and then leave the hunter stuck or the run endless: refused
// by --validate and by the game's loader alike.
TEST_F(PlatformCheckTest, LevelsThatCouldNeverBeFinishedAreRefused) {
  const auto levelOne = [](const fs::path& content) { return content / "scenes" / "Level 1.json"; };
  // The return type is spelled out because a plain auto would return a copy, and the edits would
  // be lost. It yields the node whose children are the platforms.
  const auto rail = [](nlohmann::ordered_json& level) -> nlohmann::ordered_json& {
    for (auto& object : level["objects"]) {
      if (object.value("name", "") == "Rail") return object["overrides"]["Platforms"];
    }
    throw std::runtime_error("level 1 has no rail");
  };
  const struct {
    const char* what;
    std::function<void(const fs::path&)> edit;
    std::string fault;
  } cases[] = {
      {"a middle platform without ducks",
       [&](const fs::path& content) {
         nlohmann::ordered_json level = Read(levelOne(content));
         auto& platform = LevelOnePlatform(level, 1);
         // The three lists are emptied along with the number, so the plan agrees with itself and
         // breaks just the rule that a middle platform needs ducks.
         platform["duckNumbers"] = 0;
         platform["duckIntervals"] = nlohmann::ordered_json::array();
         platform["pattern"] = nlohmann::ordered_json::array();
         platform["duckType"] = nlohmann::ordered_json::array();
         Write(levelOne(content), level);
       },
       std::string(kPlatformOne) + "/duckNumbers: a platform between the first and the last "
                                   "needs ducks"},
      {"a middle platform without its Platform",
       [&](const fs::path& content) {
         nlohmann::ordered_json level = Read(levelOne(content));
         // The whole child is replaced by one with a name and a position, so the row keeps its
         // length but has a gap at index 1.
         rail(level)["children"][1] = {{"name", "Platform 1"}, {"position", {0, 0, 30}}};
         Write(levelOne(content), level);
       },
       "child 1 of the platform container is no Platform"},
      {"a level without its PlatformContainer",
       [&](const fs::path& content) {
         const fs::path file = content / "templates" / "Platform Container.json";
         nlohmann::ordered_json container = Read(file);
         // The container's component sits in the shared template, so the edit is made there and
         // the level file stays as shipped.
         container["children"][0].erase("components");
         Write(file, container);
       },
       "Level 1.json: /objects: a level needs a PlatformContainer"},
      {"a second hunter",
       [&](const fs::path& content) {
         nlohmann::ordered_json level = Read(levelOne(content));
         auto& objects = level["objects"];
         for (std::size_t i = 0; i < objects.size(); ++i) {
           if (objects[i].value("name", "") == "Hunter") {
             // The copy goes in front of the original, which moves to i + 1. Without the break the
             // loop would meet that Hunter again and keep inserting.
             objects.insert(objects.begin() + static_cast<std::ptrdiff_t>(i), objects[i]);
             break;
           }
         }
         Write(levelOne(content), level);
       },
       "a level holds one FirstPersonController; this is its second"},
      {"a hunter without its eye",
       [&](const fs::path& content) {
         const fs::path file = content / "templates" / "Hunter.json";
         nlohmann::ordered_json hunter = Read(file);
         for (auto& child : hunter["children"]) {
           if (child.value("name", "") != "View Pivot") continue;
           auto& below = child["children"];
           for (auto it = below.begin(); it != below.end(); ++it) {
             if (it->value("name", "") == "Eye") {
               // erase invalidates the iterator, so the loop has to end at once.
               below.erase(it);
               break;
             }
           }
         }
         Write(file, hunter);
       },
       "the view pivot holds the eye"},
      {"a hunter that never puts its bazooka away",
       [&](const fs::path& content) {
         const fs::path file = content / "templates" / "Hunter.json";
         nlohmann::ordered_json hunter = Read(file);
         // The entry becomes null but keeps its place, so the other guns stay at their indices.
         hunter["components"]["FirstPersonController"]["guns"][1] = nullptr;
         Write(file, hunter);
       },
       "is not among them"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto faults = ValidateCopy(c.edit);
    EXPECT_TRUE(Has(faults, c.fault)) << ::testing::PrintToString(faults);

    // Relies on the copy ValidateCopy has just left in dataDir. The same fragment must turn up in
    // the game's log.
    ExpectTheGameRefusesLevelOne(c.fault);
  }
}

TEST_F(PlatformCheckTest, TheGameRefusesTheLevelsValidateRefuses) {
  const std::string at = kPlatformOne;
  struct Case {
    nlohmann::ordered_json fields;
    std::string fault;
  };
  // The first two numbers are the ends of the 32-bit int range. A list of 51 is the shortest that
  // breaks the limit of 50. 1e300 fits a double but not a float, and is reported as not finite
  // instead of as above 120.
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
    // Cut to 80 characters because one case dumps a list of a thousand values.
    SCOPED_TRACE(c.fields.dump().substr(0, 80));
    fs::remove_all(dataDir.Path() / "content");
    const auto faults = ValidateWithPlatformOne(c.fields);
    EXPECT_TRUE(Has(faults, c.fault)) << (faults.empty() ? "(no fault)" : faults.front());

    ExpectTheGameRefusesLevelOne(c.fault);
  }
}

}  // namespace
}  // namespace duckrail

namespace duckrail {
namespace {

// Plans that can never all be hunted or missed: the ducks they make would never leave, or
// could never get where they escape.
TEST_F(PlatformCheckTest, PlansWhoseDucksCanNeverFinishAreRefused) {
  const std::string at = kPlatformOne;
  const auto level = [](const fs::path& content) { return content / "scenes" / "Level 1.json"; };
  // Templates are found by file name, so "Pattern 2" is templates/Pattern 2.json.
  const auto tpl = [](const fs::path& content, const std::string& name) {
    return content / "templates" / (name + ".json");
  };
  // Level 1 whose platform 1 makes its second entry a swimmer flying off to `high`, with
  // `extra` added to the level's objects (when not null).
  const auto swimmer = [&](const fs::path& content, const std::string& high,
                           const nlohmann::ordered_json& extra) {
    auto doc = Read(level(content));
    if (!extra.is_null()) doc["objects"].push_back(extra);
    auto& platform = LevelOnePlatform(doc, 1);
    // The three kinds match the three shipped entries. One swimmer needs one water record, whose
    // start and end both name the rail, so `high` is the part that differs between the cases.
    platform["duckType"] = {"Normal", "Water", "Normal"};
    platform["waterDuckPointsHolders"] = {
        {{"startPoint", "Rail"}, {"endPoint", "Rail"}, {"highPoint", high}}};
    Write(level(content), doc);
  };
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> edit;
    std::string fault;
  };
  const std::vector<Case> cases = {
      {"a flight template without its path",
       [&](const fs::path& content) {
         auto doc = Read(tpl(content, "Pattern 2"));
         // Pattern 2 is used by platform 1's second entry, which is why the fault points at
         // pattern/1 and not at the template's file.
         doc["components"].erase("PathHolder");
         Write(tpl(content, "Pattern 2"), doc);
       },
       at + "/pattern/1: the template \"Pattern 2\" holds no path with an end"},
      {"a flight path of one anchor",
       [&](const fs::path& content) {
         auto doc = Read(tpl(content, "Pattern 4"));
         auto& anchors = doc["components"]["PathHolder"]["anchors"];
         // Keeps the first anchor only. A path of one point has nowhere to lead to, so it gets the
         // same fault as a template with no path at all.
         anchors.erase(anchors.begin() + 1, anchors.end());
         Write(tpl(content, "Pattern 4"), doc);
       },
       at + "/pattern/2: the template \"Pattern 4\" holds no path with an end"},
      {"a flight template that is gone",
       [&](const fs::path& content) { fs::remove(tpl(content, "Pattern 1")); },
       "templates: the template \"Pattern 1\" is missing (needed by the flight paths of this "
       "pattern)"},
      {"a flying duck that does not follow its path",
       [&](const fs::path& content) {
         auto doc = Read(tpl(content, "Duck"));
         doc["components"]["DuckController"]["movementType"] = "Translate";
         Write(tpl(content, "Duck"), doc);
       },
       "Duck.json: /components/DuckController/movementType: a flying duck follows its platform's "
       "path"},
      {"a flying duck without its controller",
       [&](const fs::path& content) {
         auto doc = Read(tpl(content, "Duck"));
         doc["components"].erase("DuckController");
         Write(tpl(content, "Duck"), doc);
       },
       "Duck.json: /components: a flying duck needs a DuckController"},
      {"a swimmer whose high point sweeps about",
       [&](const fs::path& content) {
         // The high point itself has no Animator; its parent has. The check must therefore look up
         // the hierarchy and not just at the named object.
         swimmer(content, "Sweeper/High",
                 {{"name", "Sweeper"},
                  {"components", {{"Animator", nlohmann::ordered_json::object()}}},
                  {"children", {{{"name", "High"}}}}});
       },
       at + "/waterDuckPointsHolders/0/highPoint: the high point rides on an object that moves"},
      {"a swimmer without its template",
       [&](const fs::path& content) {
         // Two edits together: the template goes, and platform 1 gets a swimmer, so at least one
         // duck entry asks for it.
         fs::remove(tpl(content, "Water Duck"));
         swimmer(content, "Rail", nullptr);
       },
       "templates: the template \"Water Duck\" is missing (needed by the duck entries of its "
       "kind)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto faults = ValidateCopy(c.edit);
    EXPECT_TRUE(Has(faults, c.fault)) << ::testing::PrintToString(faults);
  }
  // One refused template: its own fault first, and what it costs listed once, not per use.
  const auto refused = ValidateCopy([&](const fs::path& content) {
    auto doc = Read(tpl(content, "Duck"));
    doc["components"]["DuckController"]["speed"] = -5;
    Write(tpl(content, "Duck"), doc);
  });
  // The exact count is the point: the Duck template serves many entries, yet its refusal adds one
  // follow-up line however many use it.
  ASSERT_EQ(refused.size(), 2u) << ::testing::PrintToString(refused);
  EXPECT_NE(refused[0].find("Duck.json: /components/DuckController/speed: expected a number"),
            std::string::npos);
  EXPECT_NE(refused[1].find("templates: the template \"Duck\" is refused for the fault above"),
            std::string::npos);
  // A high point that stands still is sound.
  const auto still = ValidateCopy([&](const fs::path& content) {
    // Built like the Sweeper case but without the Animator. An empty result shows that the
    // Animator is what gets the other refused, and that the swimmer's plan is otherwise complete.
    swimmer(content, "Still/High", {{"name", "Still"}, {"children", {{{"name", "High"}}}}});
  });
  EXPECT_TRUE(still.empty()) << ::testing::PrintToString(still);
}

}  // namespace
}  // namespace duckrail
