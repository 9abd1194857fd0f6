// Content folders: the scene build list, scene loading for the engine, layer names, and the
// whole-folder check behind `duckrail --validate`.
//
// Layout of a content folder:
//   scenes/build.json      {"scenes": ["Startup", "Level 1", ...]}  (build index = position;
//                          each name is the file scenes/<name>.json)
//   scenes/<name>.json     {"objects": [object, ...]}
//   templates/**/<name>.json   one object (the template's root); the file name is the name
//   settings/layers.json   {"8": "Duck", ...}  (optional; layer index -> name)
//
// An object: "name", "tag", "layer" (0-31 or a layer name), "active", "position",
// "rotation" (Euler degrees), "scale", "components" {"Type": {fields} or [{fields}, ...]},
// "children" [object, ...]. A placed template: "template": "Name" plus any of the keys above
// overriding the copy's root ("components" override fields of the root's components of that
// type, in order, or add new ones; "children" are appended), and "overrides"
// {"child/path": {keys as above}} for the copy's descendants.
// References are paths of object names from the file root ("Hunter/View Pivot"; in a
// template "" is its root) or {"path": "...", "component": "Type"}.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/codec_fwd.h"
#include "engine/content/loader.h"
#include "engine/core/component.h"

namespace duckrail {

class Engine;

/// One file of a content folder, as parsed for the folder check.
struct ContentFile {
  enum class Kind { BuildList, Scene, Template, Settings };
  Kind kind = Kind::Scene;
  /// The path as fault lines show it ("content/templates/Duck.json").
  std::string path;
  /// The scene or template name ("Level 1", "Duck"); the file name for other files.
  std::string name;
  /// The scene's build index (-1 for other files).
  int buildIndex = -1;
  /// The parsed document, or null when it did not parse.
  std::shared_ptr<const Json> doc;
  /// The expanded tree: a template's root, or a scene's root above its objects. Empty when the
  /// file was refused.
  ContentNode root;
};

/// Every file of a content folder, handed to the content checks.
struct ContentTree {
  std::string contentDir;
  std::vector<ContentFile> files;

  /// The expanded root of the template of this name, read from the content folder when the
  /// tree does not list it; empty when there is no such template or it has faults.
  ContentNode TemplateRoot(std::string_view name) const;
  /// How templates the tree does not list are found (set by the content module).
  std::function<ContentNode(std::string_view)> findTemplate;
  /// The first fault of a template that has faults ("" for a good or unknown one; set by the
  /// content module).
  std::function<std::string(std::string_view)> templateCause;
  /// Adds the fault lines for a template that TemplateRoot did not yield, which `needer` (e.g.
  /// "every duck entry of this kind") needs: for a template with faults its first fault (unless
  /// `faults` holds it already) and one line naming it as the cause; for a missing one, one line.
  /// The lines name no place of use, so a template needed many times is reported once.
  void AddTemplateFaults(std::string_view name, std::string_view needer,
                         std::vector<std::string>& faults) const;
  /// The scene file with this build index, or null.
  const ContentFile* FindScene(int buildIndex) const;
};

/// A check of a whole content folder; it appends one line per fault ("file: /path: what").
/// Copies of one template in several files may report the same line: it is listed once.
using ContentCheck = std::function<void(const ContentTree& tree, std::vector<std::string>& faults)>;

/// Adds a check that ValidateContent runs after its own, in every run (registered at start-up
/// with the types, and like them never removed).
void AddContentCheck(ContentCheck check);
/// Adds a check for the current run only (tests, tools); it goes with the run.
void AddRunContentCheck(ContentCheck check);

/// Checks every scene of the build list, every template and the settings of `contentDir`;
/// returns one line per fault (empty when all is well).
std::vector<std::string> ValidateContent(const std::string& contentDir);

/// Runs the added checks on one expanded scene (`scene.root` set; templates the checks ask for
/// come from the installed content), as ValidateContent does for each scene of the build list;
/// the scene loader runs them too and refuses a scene with faults. Returns the fault lines.
std::vector<std::string> CheckScene(const ContentFile& scene);

/// Reads settings/layers.json (if present) into the layer names; returns its fault lines.
std::vector<std::string> LoadLayerNames(const std::string& contentDir);

/// The scene names of scenes/build.json by build index; fills `faults` when unreadable.
std::vector<std::string> ReadBuildList(const std::string& contentDir,
                                       std::vector<std::string>& faults);

/// Makes `contentDir` the engine's content: layer names, templates, and the scene provider
/// for Engine::LoadScene / SceneManager::LoadScene. False, with `error` set to one line, when
/// the build list or the layer settings cannot be read. Scenes and templates are checked
/// when they load (a refused scene leaves the current one in place).
bool InstallContent(Engine& engine, const std::string& contentDir, std::string& error);
/// As above, logging the fault lines instead.
bool InstallContent(Engine& engine, const std::string& contentDir = "content");

}  // namespace duckrail
