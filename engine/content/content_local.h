// Inside the content loader: files become an expanded tree of object drafts (templates placed,
// overrides applied), which is checked as a whole and only then built into live objects.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/content/component_types.h"
#include "engine/content/templates.h"
#include "engine/core/scene.h"

namespace duckrail::content {

struct NodeSpec;

/// One field value as written in some file, with the node its paths are resolved from.
struct FieldSpec {
  std::string name;
  const ContentField* field = nullptr;  // null for the built-in "enabled"
  const Json* value = nullptr;
  std::shared_ptr<const std::string> file;  // shared by every field of one file
  JsonPath path;                            // JSON path of the value
  const NodeSpec* scope = nullptr;
};

struct ComponentSpec {
  const TypeInfo* type = nullptr;
  std::vector<FieldSpec> fields;
  // Where the component was last written (its key under "components", or an override's).
  std::shared_ptr<const std::string> file;
  JsonPath path;
};

/// An object to build.
struct NodeSpec {
  std::string name = "Object";
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
  std::vector<ComponentSpec> components;
  std::vector<std::unique_ptr<NodeSpec>> children;
  // Where the object was written: its own JSON, or for a template's copy the template's.
  std::shared_ptr<const std::string> file;
  JsonPath path;
  bool sceneRoot = false;  // the unbuilt root above a scene's root objects
  int depth = 0;           // 1 for a file's root objects, 2 for their children ...
};

/// A file's expanded tree and the parsed documents its values point into.
struct ExpandedTree {
  std::unique_ptr<NodeSpec> root;
  std::vector<std::shared_ptr<const Json>> docs;
  std::size_t objects = 0;  // objects in the tree
  int height = 0;           // the deepest object's depth
};

/// How many objects one scene or template may expand to, how deep they may nest, and how many
/// templates may be placed inside one another (each limit far above what the game's files use;
/// they keep a hostile file from expanding without end).
inline constexpr std::size_t kMaxObjects = 50000;
inline constexpr int kMaxObjectDepth = 32;
inline constexpr std::size_t kMaxTemplateNesting = 16;

/// The path of a file as fault lines show it.
std::string ShownPath(const std::filesystem::path& path);

/// The templates and scenes of one content folder; caches checked templates.
class Library {
 public:
  explicit Library(std::filesystem::path contentDir);
  ~Library();

  const std::filesystem::path& Dir() const { return dir_; }

  enum class Status { Ok, Unknown, Faulty, Cycle, TooDeep };
  /// Loads (once) and checks a template; `cycle` is filled when loading it would loop.
  Template* LoadTemplate(std::string_view name, Status& status, std::string& cycle);
  /// The checked template, or null for an unknown or faulty one.
  const Template* Find(std::string_view name);
  bool TemplateExists(std::string_view name);
  /// Template names in name order, with their files.
  const std::map<std::string, std::filesystem::path, std::less<>>& TemplateIndex();
  /// Faults of the template folder itself (two files of one name).
  const std::vector<std::string>& IndexFaults();

  /// Expands and checks a scene file; null with `faults` filled when it is refused.
  /// `docOut` receives the parsed document (null when it did not parse).
  std::unique_ptr<ExpandedTree> LoadScene(const std::filesystem::path& file,
                                          std::vector<std::string>& faults,
                                          std::shared_ptr<const Json>* docOut = nullptr);
  /// Expands and checks a parsed scene document shown as `shown` in fault lines.
  std::unique_ptr<ExpandedTree> ExpandScene(const std::shared_ptr<const Json>& doc,
                                            const std::string& shown,
                                            std::vector<std::string>& faults);

  /// The expanded tree of a template that loaded.
  static const ExpandedTree& TreeOf(const Template& tpl) { return *tpl.tree_; }
  /// The parsed file of a template (null when it did not parse).
  static std::shared_ptr<const Json> DocOf(const Template& tpl) { return tpl.doc_; }
  /// The first fault of a faulty template, followed down through the templates it places.
  static const std::string& CauseOf(const Template& tpl) { return tpl.cause_; }

 private:
  void Index();

  std::filesystem::path dir_;
  bool indexed_ = false;
  std::map<std::string, std::filesystem::path, std::less<>> index_;
  std::vector<std::string> indexFaults_;
  std::map<std::string, std::unique_ptr<Template>, std::less<>> cache_;
  std::vector<std::string> loading_;
};

/// Builds the tree's objects under `parent` (the scene roots when null), sets their fields and
/// resolves references, then runs creation. Returns the built roots in order.
std::vector<SceneObject*> BuildTree(const ExpandedTree& tree, Scene& scene, Transform* parent,
                                    const glm::vec3* position, const glm::quat* rotation);

/// The current run's library, behind Templates::Load and the installed scene provider.
Library& RunLibrary();
/// Points the run's library at another content folder (drops the cache).
void SetRunLibrary(const std::filesystem::path& contentDir);

}  // namespace duckrail::content
