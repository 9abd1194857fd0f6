/*
 * Checks how JSON files become live objects: templates are loaded by name and spawned, scenes are
 * loaded by build index, and layer names and the build list are read from their own files. Most
 * tests write a small content folder, point Templates at it, load, and compare the resulting
 * objects or the one logged fault line. The larger cases read the fixed folders under
 * tests/engine/content/data, and one reads the game's own content folder. The content directory,
 * the layer names and the Created() list outlive a single test, so the fixture sets them afresh
 * each time.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "engine/content/content.h"
#include "engine/content/templates.h"
#include "engine/core/engine.h"
#include "engine/core/layer_mask.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "tests/engine/content/content_test_types.h"
#include "tests/support/temp_dir.h"

namespace duckrail::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Both paths are relative, so the tests must run from the directory that holds tests/ and
// content/. They are also pasted into the expected fault texts, which name files exactly as the
// loader was given them.
const std::string kGood = "tests/engine/content/data/good";
const std::string kBroken = "tests/engine/content/data/broken";

using duckrail::testing::TempDir;

class ContentTest : public ::testing::Test {
 protected:
  // The component types have to be known before the first template is parsed, or every "Probe" key
  // would be refused as an unknown component type. Created() is emptied because tests compare its
  // exact size and order, and layers 8 and 9 get the names that the files use.
  void SetUp() override {
    RegisterTestTypes();
    Created().clear();
    Layers::SetName(8, "Duck");
    Layers::SetName(9, "Ground");
  }
  // The directory is static state of Templates, and several tests leave it on a temporary folder
  // that is deleted when they end.
  void TearDown() override { Templates::SetContentDirectory("content"); }

  // googletest builds a new fixture object for each test, so each one starts with its own engine
  // and scene.
  Engine engine;
};

// Finds a descendant by a slash-separated path such as "Child/Grandchild", starting below the
// parent. It gives null when nothing is there, so a caller that dereferences the result directly
// relies on the object existing.
SceneObject* Child(SceneObject& parent, const std::string& path) {
  Transform* t = parent.GetTransform().Find(path);
  return t ? &t->Owner() : nullptr;
}

// For vectors that have been through a rotation, where rounding rules out an exact comparison;
// values copied straight from a file are compared with EXPECT_EQ instead.
bool Near(const glm::vec3& a, const glm::vec3& b) {
  return glm::length(a - b) < 1e-4f;
}

// Table test: each row is the JSON of one Probe component and a check on the spawned result. To
// cover a new field kind, add a row; the file around it is built in the loop below.
TEST_F(ContentTest, EachFieldKindIsReadIntoTheComponent) {
  struct Row {
    std::string fields;
    std::function<void(const Probe&, SceneObject& root)> check;
  };
  const std::vector<Row> rows = {
      {R"({"flag": true})", [](const Probe& p, SceneObject&) { EXPECT_TRUE(p.flag); }},
      {R"({"count": -3})", [](const Probe& p, SceneObject&) { EXPECT_EQ(p.count, -3); }},
      {R"({"count": 4.0})", [](const Probe& p, SceneObject&) { EXPECT_EQ(p.count, 4); }},
      {R"({"big": 9000000000})",
       [](const Probe& p, SceneObject&) { EXPECT_EQ(p.big, 9000000000LL); }},
      {R"({"speed": 2.5})", [](const Probe& p, SceneObject&) { EXPECT_FLOAT_EQ(p.speed, 2.5f); }},
      {R"({"precise": 0.1})",
       [](const Probe& p, SceneObject&) { EXPECT_DOUBLE_EQ(p.precise, 0.1); }},
      {R"({"label": "hi there"})",
       [](const Probe& p, SceneObject&) { EXPECT_EQ(p.label, "hi there"); }},
      {R"({"v2": [1, 2]})", [](const Probe& p, SceneObject&) { EXPECT_EQ(p.v2, glm::vec2(1, 2)); }},
      {R"({"v3": [1, -2, 3.5]})",
       [](const Probe& p, SceneObject&) { EXPECT_EQ(p.v3, glm::vec3(1, -2, 3.5f)); }},
      {R"({"colour": [0.25, 0.5, 0.75, 1]})",
       [](const Probe& p, SceneObject&) { EXPECT_EQ(p.colour, glm::vec4(0.25f, 0.5f, 0.75f, 1)); }},
      {R"({"colour": "#FF8000"})",
       [](const Probe& p, SceneObject&) {
         // Two hex digits per channel, divided by 255: FF gives 1, 80 is 128 and gives 128/255, 00
         // gives 0. With no fourth pair, alpha is 1.
         EXPECT_EQ(p.colour, glm::vec4(1, 128.0f / 255.0f, 0, 1));
       }},
      {R"({"colour": "#00000080"})",
       [](const Probe& p, SceneObject&) { EXPECT_FLOAT_EQ(p.colour.a, 128.0f / 255.0f); }},
      {R"({"turn": [0, 90, 0]})",
       [](const Probe& p, SceneObject&) { EXPECT_TRUE(Near(p.turn * kForward, kRight)); }},
      {R"({"mood": "Angry"})",
       [](const Probe& p, SceneObject&) { EXPECT_EQ(p.mood, Mood::Angry); }},
      {R"({"numbers": [3, 1, 2]})",
       [](const Probe& p, SceneObject&) {
         EXPECT_EQ(p.numbers, (std::vector<int>{3, 1, 2}));
       }},
      {R"({"entries": [{"label": "a", "count": 2, "offset": [0, 1, 0]}, {}]})",
       [](const Probe& p, SceneObject&) {
         // Guards the indexing below. The second entry is an empty object, which still makes an
         // element, one whose count stays 0.
         ASSERT_EQ(p.entries.size(), 2u);
         EXPECT_EQ(p.entries[0].label, "a");
         EXPECT_EQ(p.entries[0].count, 2);
         EXPECT_EQ(p.entries[0].offset, glm::vec3(0, 1, 0));
         EXPECT_EQ(p.entries[1].count, 0);
       }},
      {R"({"entry": {"label": "solo"}})",
       [](const Probe& p, SceneObject&) { EXPECT_EQ(p.entry.label, "solo"); }},
      {R"({"object": "Child/Grandchild"})",
       [](const Probe& p, SceneObject& root) {
         // Paths start at the object that owns the component, here the template's root, which is
         // why the empty path in the next row means the root itself.
         EXPECT_EQ(p.object.Get(), Child(root, "Child/Grandchild"));
       }},
      {R"({"object": ""})",
       [](const Probe& p, SceneObject& root) { EXPECT_EQ(p.object.Get(), &root); }},
      {R"({"object": null})", [](const Probe& p, SceneObject&) { EXPECT_FALSE(p.object); }},
      {R"({"transform": "Child"})",
       [](const Probe& p, SceneObject& root) {
         EXPECT_EQ(p.transform.Get(), &Child(root, "Child")->GetTransform());
       }},
      {R"({"marker": "Child"})",
       [](const Probe& p, SceneObject&) {
         // Child carries a Marker with id 4 and a SubMarker with id 5. A plain path must pick the
         // Marker, so the id tells which of the two was bound.
         ASSERT_TRUE(p.marker);
         EXPECT_EQ(p.marker->id, 4);
       }},
      {R"({"marker": {"path": "Child", "component": "SubMarker"}})",
       [](const Probe& p, SceneObject&) {
         // The object form names the component, so the same Child now yields the SubMarker with id
         // 5, which a Marker reference accepts.
         ASSERT_TRUE(p.marker);
         EXPECT_EQ(p.marker->id, 5);
       }},
      {R"({"probe": ""})", [](const Probe& p, SceneObject&) { EXPECT_EQ(p.probe.Get(), &p); }},
      {R"({"spawn": "Target"})",
       [](const Probe& p, SceneObject&) {
         // A spawn field refers to a template and not to an object in the hierarchy, so
         // Target.json must exist in the folder; an unknown name would refuse the whole file.
         ASSERT_NE(p.spawn.Get(), nullptr);
         EXPECT_EQ(p.spawn.Get()->Name(), "Target");
       }},
      {R"({"mask": ["Duck", 3]})",
       [](const Probe& p, SceneObject&) { EXPECT_EQ(p.mask.value, (1u << 8) | (1u << 3)); }},
      {R"({"mask": 5})", [](const Probe& p, SceneObject&) { EXPECT_EQ(p.mask.value, 5u); }},
      {R"({"radius": 4})",
       [](const Probe& p, SceneObject&) {
         // The radius is applied through a setter that counts its calls; a count of 1 shows that
         // loading neither bypasses it nor runs it twice.
         EXPECT_FLOAT_EQ(p.radius, 4.0f);
         EXPECT_EQ(p.radiusSets, 1);
       }},
      {R"({"enabled": false})", [](const Probe& p, SceneObject&) { EXPECT_FALSE(p.Enabled()); }},
  };
  TempDir content;
  content.Write("templates/Target.json", "{}");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Each row's fields go into the Probe of a root that has the same small tree below it: Child
    // with both markers, and Grandchild. The reference rows depend on these names and ids.
    content.Write("templates/Row " + std::to_string(i) + ".json",
                  R"({"components": {"Probe": )" + rows[i].fields + R"(}, "children": [
                    {"name": "Child", "components": {"Marker": {"id": 4}, "SubMarker": {"id": 5}},
                     "children": [{"name": "Grandchild"}]}]})");
  }
  Templates::SetContentDirectory(content.Path().string());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].fields);
    const Template* tpl = Templates::Load("Row " + std::to_string(i));
    ASSERT_NE(tpl, nullptr);
    // glm::quat takes w first, so this is the identity rotation.
    SceneObject* root = Spawn(*tpl, glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
    ASSERT_NE(root, nullptr);
    const Probe* probe = root->GetComponent<Probe>();
    ASSERT_NE(probe, nullptr);
    // A failed ASSERT inside a check returns from that lambda only, so the remaining rows still
    // run. The ASSERTs in this loop end the whole test.
    rows[i].check(*probe, *root);
  }
}

// Each row is a complete Bad.json with one fault and the text expected in the log. After the file
// name comes a JSON Pointer to the faulty value, in which a slash inside a key is written ~1: the
// override key "No/Such" appears as No~1Such.
TEST_F(ContentTest, AFaultyFileIsRefusedWithOneLineNamingFileAndPath) {
  struct Row {
    std::string file;
    std::string fragment;
  };
  // Columns count from 1: in the first row the stray comma is character 13, and the closing brace,
  // where parsing fails, is character 14.
  const std::vector<Row> rows = {
      {R"({"name": "A",})", "Bad.json: parse error at line 1, column 14"},
      {R"({"name": "A", "name": "B"})", "Bad.json: /name: the key appears twice"},
      {R"([1, 2])", "Bad.json: /: expected an object"},
      {R"({"positon": [0, 0, 0]})", "Bad.json: /positon: unknown object key"},
      {R"({"position": [0, 0]})", "Bad.json: /position: expected an array of 3 numbers"},
      {R"({"layer": "Nowhere"})", "Bad.json: /layer: unknown layer name \"Nowhere\""},
      {R"({"layer": 32})", "Bad.json: /layer: expected a layer 0-31"},
      {R"({"active": "yes"})", "Bad.json: /active: expected true or false"},
      {R"({"components": {"Gizmo": {}}})", "Bad.json: /components/Gizmo: unknown component type"},
      {R"({"components": {"Probe": {"speeed": 1}}})",
       "Bad.json: /components/Probe/speeed: unknown field of Probe"},
      {R"({"components": {"Probe": {"enabled": 1}}})",
       "Bad.json: /components/Probe/enabled: expected true or false"},
      {R"({"children": [{}, {}, {"components": {"Probe": {"v3": [1, 2]}}}]})",
       "Bad.json: /children/2/components/Probe/v3: expected an array of 3 numbers"},
      {R"({"components": {"Probe": {"count": 2.5}}})",
       "Bad.json: /components/Probe/count: expected a whole number"},
      {R"({"components": {"Probe": {"count": 3000000000}}})",
       "Bad.json: /components/Probe/count: the number is out of range"},
      {R"({"components": {"Probe": {"label": 7}}})",
       "Bad.json: /components/Probe/label: expected a string"},
      {R"({"components": {"Probe": {"colour": "#12345g"}}})",
       "Bad.json: /components/Probe/colour: expected a colour"},
      {R"({"components": {"Probe": {"mood": "Sad"}}})",
       "Bad.json: /components/Probe/mood: expected one of \"Calm\", \"Angry\""},
      {R"({"components": {"Probe": {"numbers": [1, "x"]}}})",
       "Bad.json: /components/Probe/numbers/1: expected a whole number"},
      {R"({"components": {"Probe": {"entries": [{"lable": "x"}]}}})",
       "Bad.json: /components/Probe/entries/0/lable: unknown field of Entry"},
      {R"({"components": {"Probe": {"radius": "big"}}})",
       "Bad.json: /components/Probe/radius: expected a number"},
      {R"({"components": {"Probe": {"mask": ["Duck", "Nowhere"]}}})",
       "Bad.json: /components/Probe/mask/1: unknown layer name"},
      {R"({"components": {"Probe": {"object": "Missing"}}})",
       "Bad.json: /components/Probe/object: no object at the path \"Missing\""},
      {R"({"components": {"Probe": {"marker": ""}}})",
       "Bad.json: /components/Probe/marker: the object \"\" has no Marker"},
      {R"({"components": {"Probe": {"probe": {"path": "", "component": "Marker"}}}})",
       "Bad.json: /components/Probe/probe: \"Marker\" is not a Probe"},
      {R"({"components": {"Probe": {"object": {"path": "", "component": "Probe"}}}})",
       "Bad.json: /components/Probe/object: a reference to an object names no component"},
      {R"({"components": {"Probe": {"spawn": "Nothing"}}})",
       "Bad.json: /components/Probe/spawn: unknown template \"Nothing\""},
      {R"({"children": [{"template": "Nothing"}]})",
       "Bad.json: /children/0/template: unknown template \"Nothing\""},
      {R"({"children": [{"template": "Good", "overrides": {"No/Such": {}}}]})",
       "Bad.json: /children/0/overrides/No~1Such: no object at the path \"No/Such\""},
      {R"({"children": [{"template": "Good", "overrides": {"Inner": {"template": "Good"}}}]})",
       "Bad.json: /children/0/overrides/Inner/template: an override cannot place a template"},
      {R"({"template": "Bad"})", "Bad.json: /template: template cycle: Bad -> Bad"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    // A new folder for each row keeps one row's files and refusals away from the next, since every
    // row loads the same name, "Bad".
    TempDir content;
    content.Write("templates/Bad.json", row.file);
    // The placement and override rows need a template that loads and has a child called Inner, so
    // that the only fault is the one in Bad.json.
    content.Write("templates/Good.json", R"({"children": [{"name": "Inner"}]})");
    Templates::SetContentDirectory(content.Path().string());
    // Compared after the refusal: a load that fails must not leave half-built objects in the
    // active scene.
    const std::size_t objectsBefore = engine.ActiveScene().ObjectCount();
    LogCapture log;
    EXPECT_EQ(Templates::Load("Bad"), nullptr);
    // Exactly one line, even if the loader could complain at several levels; it also guards the
    // index below.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_THAT(log.Lines()[0], HasSubstr(content.Path().string() + "/templates/" + row.fragment));
    EXPECT_EQ(engine.ActiveScene().ObjectCount(), objectsBefore);
    // Refused once, quietly afterwards.
    EXPECT_EQ(Templates::Load("Bad"), nullptr);
    // The capture is still the same one, so a count of 1 covers both loads: the second returned
    // null without logging again.
    EXPECT_EQ(log.Lines().size(), 1u);
  }
}

// Files built to exhaust the loader (deep nesting, endless expansion, huge keys) are refused with
// one short line, quickly and without following them to the end.
TEST_F(ContentTest, HostileFilesAreRefusedWithOneShortLine) {
  auto repeat = [](const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
  };
  // Template "T<i>" holds `count` copies of "T<i-1>"; "T0" holds `count` plain objects.
  auto fanOut = [&](int levels, int count) {
    // With a count of 10, T0 expands to 11 objects counting its root, T1 to 1 + 10 * 11 = 111, T2
    // to 1111 and T3 to 11111. The files stay tiny while the expansion grows tenfold per level.
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i <= levels; ++i) {
      const std::string child =
          i == 0 ? "{}" : R"({"template": "T)" + std::to_string(i - 1) + "\"}";
      std::string children;
      // The comma goes before each child except the first, as JSON allows no trailing comma.
      for (int c = 0; c < count; ++c) children += (c ? ", " : "") + child;
      files.emplace_back("templates/T" + std::to_string(i) + ".json",
                         R"({"children": [)" + children + "]}");
    }
    return files;
  };
  // Template "T<i>" places "T<i-1>" below `depth` plain levels.
  auto chain = [&](int templates, int depth) {
    // Separates two limits. chain(6, 8) gives seven templates of 8 levels each, about 56 objects
    // deep but only 6 placements deep, so the object limit of 32 is met first. chain(40, 0) adds
    // no plain levels, so only the limit of 16 on nested placements can stop it.
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i <= templates; ++i) {
      const std::string inner =
          i == 0 ? "{}" : R"({"template": "T)" + std::to_string(i - 1) + "\"}";
      files.emplace_back("templates/T" + std::to_string(i) + ".json",
                         repeat(R"({"children": [)", depth) + inner + repeat("]}", depth));
    }
    return files;
  };
  // Unlike the table above, a row may need several files, so it also says which template to load.
  struct Row {
    std::string what;
    std::vector<std::pair<std::string, std::string>> files;
    std::string load;
    std::string fragment;
  };
  const std::string longName(100000, 'x');
  // In the fan-out row, T4's root and four copies of T3 make 1 + 4 * 11111 = 44445 objects; the
  // fifth copy, index 4, passes 50000, so T4 is blamed although T6 was asked for. The file over 8
  // MB is just braces around 9 << 20 spaces, so only its size can refuse it.
  std::vector<Row> rows = {
      {"arrays 100000 deep",
       {{"templates/Bad.json",
         R"({"position": )" + repeat("[", 100000) + repeat("]", 100000) + "}"}},
       "Bad",
       "Bad.json: values nest deeper than 64 levels"},
      {"children 30000 deep",
       {{"templates/Bad.json", repeat(R"({"children": [)", 30000) + "{}" + repeat("]}", 30000)}},
       "Bad",
       "Bad.json: values nest deeper than 64 levels"},
      {"more than 8 MB",
       {{"templates/Bad.json", "{" + std::string(9 << 20, ' ') + "}"}},
       "Bad",
       "Bad.json: the file is larger than 8 MB"},
      {"ten copies of ten copies, six times over", fanOut(6, 10), "T6",
       "T4.json: /children/4/template: the file expands to more than 50000 objects"},
      {"templates nested through plain levels", chain(6, 8), "T6",
       "objects nest deeper than 32 levels"},
      {"templates placed inside one another 40 times", chain(40, 0), "T40",
       "templates are placed inside one another more than 16 deep"},
      {"a key of 100000 characters",
       {{"templates/Bad.json", "{\"" + longName + "\": 1}"}},
       "Bad",
       "Bad.json: /" + std::string(80, 'x') + "...: unknown object key"},
      {"a template name of 100000 characters",
       {{"templates/Bad.json", R"({"template": ")" + longName + "\"}"}},
       "Bad",
       "Bad.json: /template: unknown template \"" + std::string(80, 'x') + "...\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir content;
    for (const auto& [file, text] : row.files) content.Write(file, text);
    Templates::SetContentDirectory(content.Path().string());
    LogCapture log;
    EXPECT_EQ(Templates::Load(row.load), nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_THAT(log.Lines()[0], HasSubstr(row.fragment));
    // The rows with 100000-character names would break this if the name were logged whole; it is
    // cut to 80 characters and an ellipsis.
    EXPECT_LT(log.Lines()[0].size(), 1000u);
  }
}

// A template folder with a link that loops, or a folder link back up, is walked without a
// throw: the unreadable entry is a fault, the rest is read.
TEST_F(ContentTest, LinksThatLoopInTheTemplateFolderAreFaults) {
  TempDir content;
  content.Write("scenes/build.json", R"({"scenes": ["Start", "Level"]})");
  content.Write("scenes/Start.json", R"({"objects": []})");
  content.Write("scenes/Level.json", R"({"objects": [{"template": "Good"}]})");
  content.Write("templates/Good.json", R"({"name": "Good"})");
  // The target is relative to the link's own folder, so the link points at itself and can never be
  // resolved.
  fs::create_symlink("Loop.json", content.Path() / "templates" / "Loop.json");
  // This link leads back to the content folder, so a walk that followed it would meet templates/up
  // again inside itself without end.
  fs::create_directory_symlink("..", content.Path() / "templates" / "up");
  const std::vector<std::string> faults = ValidateContent(content.Path().string());
  // Only the self-link counts as a fault. The folder link adds none, and Level's placement of Good
  // resolves, so the walk carried on past both links.
  ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
  EXPECT_THAT(faults[0], HasSubstr("templates/Loop.json: cannot be read"));
}

// A scene named by the build list that is a pipe, a folder or a device is one fault each, seen
// before anything opens it (a pipe would block the check for good).
TEST_F(ContentTest, AScenePathThatIsNoFileIsAFaultWithoutOpeningIt) {
  TempDir content;
  content.Write("scenes/build.json", R"({"scenes": ["Start", "Pipe", "Folder", "Device"]})");
  content.Write("scenes/Start.json", R"({"objects": []})");
  // Opening a pipe for reading waits for a writer, and none ever comes here, so a check that
  // opened it would hang the test instead of failing it.
  ASSERT_EQ(mkfifo((content.Path() / "scenes" / "Pipe.json").c_str(), 0600), 0);
  fs::create_directory(content.Path() / "scenes" / "Folder.json");
  // Reading /dev/zero never reaches an end, and the entry is a link, so the kind of file has to be
  // judged by the link's target.
  fs::create_symlink("/dev/zero", content.Path() / "scenes" / "Device.json");
  const std::vector<std::string> faults = ValidateContent(content.Path().string());
  // One fault for each bad entry, in build-list order; Start is a regular file and adds none.
  ASSERT_EQ(faults.size(), 3u) << ::testing::PrintToString(faults);
  EXPECT_THAT(faults[0], HasSubstr("scenes/Pipe.json: is a named pipe, not a file"));
  EXPECT_THAT(faults[1], HasSubstr("scenes/Folder.json: is a folder, not a file"));
  EXPECT_THAT(faults[2], HasSubstr("scenes/Device.json: is a device, not a file"));
}

TEST_F(ContentTest, UnknownTemplateNameGivesNothing) {
  Templates::SetContentDirectory(kGood);
  LogCapture log;
  EXPECT_EQ(Templates::Load("No Such Template"), nullptr);
  EXPECT_FALSE(Templates::Exists("No Such Template"));
  EXPECT_TRUE(Templates::Exists("Decoy"));
  // Asking for an unknown name directly is silent, whereas a file that refers to an unknown
  // template is refused with a logged line.
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ContentTest, EachSpawnIsAFreshCopyWithReferencesIntoItself) {
  Templates::SetContentDirectory(kGood);
  const Template* decoy = Templates::Load("Decoy");
  ASSERT_NE(decoy, nullptr);
  SceneObject* a = Spawn(*decoy, glm::vec3(1, 2, 3), Euler(0, 90, 0));
  // The parent is itself moved and turned, so a pose wrongly taken as local to it would put this
  // copy somewhere other than (-1, 0, 0).
  SceneObject* b = Spawn(*decoy, glm::vec3(-1, 0, 0), glm::quat(1, 0, 0, 0), &a->GetTransform());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  for (SceneObject* root : {a, b}) {
    const Probe* probe = root->GetComponent<Probe>();
    ASSERT_NE(probe, nullptr);
    // Both copies come from one Template, so a reference bound once and shared would point into
    // the wrong copy for at least one of them.
    EXPECT_EQ(probe->object.Get(), Child(*root, "Body"));
    EXPECT_EQ(probe->marker.Get(), Child(*root, "Body")->GetComponent<Marker>());
    EXPECT_EQ(probe->probe.Get(), probe);
    EXPECT_EQ(root->Name(), "Decoy");
  }
  EXPECT_TRUE(Near(a->GetTransform().Position(), glm::vec3(1, 2, 3)));
  EXPECT_TRUE(Near(a->GetTransform().Forward(), kRight));
  // Spawned under a parent, the pose given is the world pose.
  EXPECT_EQ(b->GetTransform().Parent(), &a->GetTransform());
  EXPECT_TRUE(Near(b->GetTransform().Position(), glm::vec3(-1, 0, 0)));
  EXPECT_EQ(Child(*a, "Tail")->GetTransform().LocalScale(), glm::vec3(2.0f));
  // OnCreate ran once per copy, with references already resolved.
  ASSERT_EQ(Created().size(), 2u);
  for (const CreationRecord& r : Created()) {
    EXPECT_TRUE(r.probeLive);
    EXPECT_EQ(r.markerId, 1);
  }
}

TEST_F(ContentTest, NestedAndVariantTemplatesKeepTheirOwnReferences) {
  Templates::SetContentDirectory(kGood);
  const Template* pair = Templates::Load("Pair");
  ASSERT_NE(pair, nullptr);
  SceneObject* root = Spawn(*pair);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Name(), "Pair");
  SceneObject* left = Child(*root, "Left");
  SceneObject* right = Child(*root, "Right");
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  // The root's reference reaches into a placed copy, while Left and Right each keep "Body"
  // relative to themselves. The same path text must therefore resolve from the object that the
  // template was placed as.
  EXPECT_EQ(root->GetComponent<Probe>()->object.Get(), Child(*root, "Right/Body"));
  EXPECT_EQ(left->GetComponent<Probe>()->object.Get(), Child(*left, "Body"));
  EXPECT_EQ(right->GetComponent<Probe>()->object.Get(), Child(*right, "Body"));
  EXPECT_EQ(right->GetTransform().LocalPosition(), glm::vec3(2, 0, 0));
  // Creation runs in hierarchy order: the root, then each placed copy.
  ASSERT_EQ(Created().size(), 3u);
  EXPECT_EQ(Created()[0].object, "Pair");
  EXPECT_EQ(Created()[1].object, "Left");
  EXPECT_EQ(Created()[2].object, "Right");

  // Spawned only after the creation records have been counted, so that its own creation cannot
  // disturb the three expected above.
  const Template* variant = Templates::Load("Decoy Variant");
  ASSERT_NE(variant, nullptr);
  SceneObject* v = Spawn(*variant);
  EXPECT_EQ(v->Name(), "Decoy Variant");
  EXPECT_EQ(v->GetComponent<Probe>()->label, "variant");
  EXPECT_EQ(v->GetComponent<Probe>()->count, 1);
  EXPECT_EQ(v->GetComponent<Probe>()->object.Get(), Child(*v, "Body"));
}

TEST_F(ContentTest, SceneLoadsAtTheEndOfTheFrameWithPlacedTemplatesAndOverrides) {
  ASSERT_TRUE(InstallContent(engine, kGood));
  EXPECT_EQ(SceneManager::SceneCountInBuildSettings(), 3);
  ASSERT_TRUE(engine.LoadSceneNow(0));
  SceneObject& kept = engine.ActiveScene().CreateObject("Kept");
  kept.KeepAcrossScenes();
  engine.ActiveScene().CreateObject("Dropped");

  // Only queues the change: the build index stays 0 and nothing is created until the Step below
  // finishes its frame. LoadSceneNow above switches at once.
  SceneManager::LoadScene(1);
  EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 0);
  EXPECT_TRUE(Created().empty());
  engine.Step(0.02f);
  ASSERT_EQ(SceneManager::ActiveSceneBuildIndex(), 1);
  Scene& scene = engine.ActiveScene();
  EXPECT_EQ(scene.Name(), "Arena");
  // Kept survives because of KeepAcrossScenes; Dropped, made in the same scene without it, goes,
  // and so does the first scene's own Start Marker.
  EXPECT_NE(scene.FindByName("Kept"), nullptr);
  EXPECT_EQ(scene.FindByName("Dropped"), nullptr);
  EXPECT_EQ(scene.FindByName("Start Marker"), nullptr);

  SceneObject* hunter = scene.FindByName("Hunter");
  ASSERT_NE(hunter, nullptr);
  EXPECT_EQ(hunter->Layer(), 8);
  const Probe* hunterProbe = hunter->GetComponent<Probe>();
  EXPECT_EQ(hunterProbe->transform.Get(), &Child(*hunter, "View Pivot")->GetTransform());
  EXPECT_EQ(hunterProbe->marker->id, 3);

  SceneObject* decoy = scene.FindByName("Decoy A");
  ASSERT_NE(decoy, nullptr);
  EXPECT_EQ(decoy->GetTransform().Position(), glm::vec3(1, 0, 5));
  const Probe* decoyProbe = decoy->GetComponent<Probe>();
  EXPECT_EQ(decoyProbe->count, 5);                    // overridden
  EXPECT_EQ(decoyProbe->label, "decoy");              // kept from the template
  ASSERT_NE(decoy->GetComponent<Marker>(), nullptr);  // added by the placement
  EXPECT_EQ(decoy->GetComponent<Marker>()->id, 9);
  SceneObject* body = Child(*decoy, "Body");
  EXPECT_FALSE(body->ActiveSelf());
  EXPECT_EQ(body->GetComponent<Marker>()->id, 7);
  // The placement changes Body's active flag and its marker id, yet the template's reference still
  // finds it: overrides alter the object in place and do not replace it.
  EXPECT_EQ(decoyProbe->object.Get(), body);
  // The placement's extra child comes after the template's own two, at index 2, so the indices of
  // the existing children do not shift.
  ASSERT_EQ(decoy->GetTransform().ChildCount(), 3);
  EXPECT_EQ(decoy->GetTransform().GetChild(2)->Owner().Name(), "Extra");

  const Probe* watcher = scene.FindByName("Watcher")->GetComponent<Probe>();
  // Watcher is a separate root in the scene file, so its references cross from one root into the
  // inside of a placed template.
  EXPECT_EQ(watcher->object.Get(), body);
  EXPECT_EQ(watcher->probe.Get(), decoyProbe);
  EXPECT_EQ(watcher->spawn.name, "Decoy");

  // Roots in file order, every reference resolved before the first OnCreate.
  std::vector<std::string> order;
  for (const CreationRecord& r : Created()) {
    order.push_back(r.object);
    // An equality, not a plain truth check: probeLive must be true for Watcher and Decoy A and
    // false for Hunter.
    EXPECT_EQ(r.object == "Watcher" || r.object == "Decoy A", r.probeLive) << r.object;
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Hunter", "Decoy A", "Watcher"}));
}

// The load is asked for as usual and fails inside Step. The old scene must stay active with its
// objects, one line must say why, and no OnCreate may have run for the refused scene.
TEST_F(ContentTest, RefusedSceneLeavesTheCurrentSceneInPlace) {
  ASSERT_TRUE(InstallContent(engine, kGood));
  ASSERT_TRUE(engine.LoadSceneNow(0));
  LogCapture log;
  SceneManager::LoadScene(2);
  engine.Step(0.02f);
  EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 0);
  EXPECT_NE(engine.ActiveScene().FindByName("Start Marker"), nullptr);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_THAT(log.Lines()[0],
              HasSubstr("cannot load scene 2: " + kGood +
                        "/scenes/Broken.json: /objects/0/components/Probe/object: no object at "
                        "the path \"Nowhere\""));
  EXPECT_TRUE(Created().empty());
}

TEST_F(ContentTest, InstallRefusesAFaultyBuildListOrLayerSettings) {
  // An empty list is accepted, so in the last row the layer settings are the only thing left to
  // refuse.
  const std::string kEmptyList = R"({"scenes": []})";
  struct Row {
    std::vector<std::pair<std::string, std::string>> files;
    std::string fragment;
  };
  const std::vector<Row> rows = {
      {{{"settings/layers.json", "{}"}}, "scenes/build.json: the file cannot be read"},
      {{{"scenes/build.json", R"({"scenes": "Start"})"}},
       "scenes/build.json: /scenes: expected an array of scene names"},
      {{{"scenes/build.json", R"({"scenes": ["Start", 2]})"}},
       "scenes/build.json: /scenes/1: expected a scene name"},
      {{{"scenes/build.json", kEmptyList}, {"settings/layers.json", R"({"x": "Duck"})"}},
       "settings/layers.json: /x: expected a layer index 0-31"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fragment);
    TempDir content;
    for (const auto& [file, text] : row.files) content.Write(file, text);
    std::string error;
    // This overload hands the fault back through error, so the test reads that string and needs no
    // log capture.
    EXPECT_FALSE(InstallContent(engine, content.Path().string(), error));
    EXPECT_THAT(error, HasSubstr(content.Path().string() + "/" + row.fragment));
  }
}

TEST_F(ContentTest, LayerNamesComeFromTheSettings) {
  // SetUp has already given these layers the same names; without clearing them the test would pass
  // even if nothing were read from the file.
  Layers::SetName(8, "");
  Layers::SetName(9, "");
  EXPECT_TRUE(LoadLayerNames(kGood).empty());
  EXPECT_EQ(Layers::NameToLayer("Duck"), 8);
  EXPECT_EQ(Layers::NameToLayer("Ground"), 9);
}

TEST_F(ContentTest, ShippedBuildListHasTheStartupSceneAndEightLevels) {
  std::vector<std::string> faults;
  const std::vector<std::string> scenes = ReadBuildList("content", faults);
  EXPECT_TRUE(faults.empty());
  // The levels, then the authoring scene (opened with --authoring, never by level number).
  ASSERT_EQ(scenes.size(), 10u);
  EXPECT_EQ(scenes[0], "Startup");
  // A level's number is its build index, because Startup takes index 0. Inserting a scene before
  // or among the levels would shift the numbers.
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(scenes[i], "Level " + std::to_string(i));
  EXPECT_EQ(scenes[9], "Authoring");
}

TEST_F(ContentTest, ValidateListsEveryFaultOnceAndRunsAddedChecks) {
  std::vector<std::string> seenTemplates;
  // Declared after seenTemplates, so it is destroyed first: the check it holds captures that
  // vector by reference and must not outlive it.
  RunState run;  // the added check goes with it
  AddRunContentCheck([&](const ContentTree& tree, std::vector<std::string>& faults) {
    for (const ContentFile& f : tree.files) {
      if (f.kind == ContentFile::Kind::Template) seenTemplates.push_back(f.name);
    }
    const ContentFile* fine = tree.FindScene(0);
    // A file that could not be read or parsed may be in the tree without a document, so doc is
    // tested before it is used.
    if (fine && fine->doc && fine->doc->at("objects").size() > 0) {
      faults.push_back(fine->path + ": /objects: level-data limit exceeded");
    }
  });
  // Validation meets Loop A first and follows it into Loop B, which places Loop A again. The cycle
  // is therefore charged to Loop B, and Loop A is only told that Loop B has faults.
  const std::vector<std::string> faults = ValidateContent(kBroken);

  const std::string t = kBroken + "/templates/";
  const std::string s = kBroken + "/scenes/";
  // Per file: faults of keys and placements first, then faults of field values.
  const std::vector<std::string> expected = {
      kBroken + "/settings/layers.json: /40: expected a layer index 0-31",
      t + "Loop A.json: /children/0/template: the template \"Loop B\" has faults",
      t + "Loop B.json: /children/0/template: template cycle: Loop A -> Loop B -> Loop A",
      t + "Spawner.json: /components/Probe/spawn: unknown template \"Ghost\"",
      t + "Spawner.json: /components/Probe/marker: no object at the path \"Nobody\"",
      t + "Syntax.json: parse error at line 1",
      s + "Faulty.json: /objects/0/components/Gizmo: unknown component type",
      s + "Faulty.json: /objects/2/template: the template \"Loop A\" has faults (first: " + t +
          "Loop B.json: /children/0/template: template cycle: Loop A -> Loop B -> Loop A)",
      s + "Faulty.json: /objects/1/components/Marker/id: expected a whole number",
      s + "Missing.json: the file cannot be read",
      s + "Fine.json: /objects: level-data limit exceeded",
  };
  // The order is part of the contract, as faults are compared by position; the size is asserted
  // first so that the indexing stays in range.
  ASSERT_EQ(faults.size(), expected.size()) << ::testing::PrintToString(faults);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_THAT(faults[i], HasSubstr(expected[i]));
    EXPECT_EQ(faults[i].find('\n'), std::string::npos);
  }
  // Added checks see each template once, in name order, including those with faults and even
  // Syntax, which does not parse.
  EXPECT_EQ(seenTemplates, (std::vector<std::string>{"Loop A", "Loop B", "Spawner", "Syntax"}));
}

TEST_F(ContentTest, GoodContentValidatesClean) {
  EXPECT_EQ(ValidateContent(kGood).size(), 1u);  // only the deliberately broken scene
  // A second validation reports the fault again, unlike Templates::Load, which stays quiet after
  // its first refusal.
  EXPECT_THAT(ValidateContent(kGood)[0], HasSubstr("/scenes/Broken.json"));
}

}  // namespace
}  // namespace duckrail::test
