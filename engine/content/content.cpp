/*
 * Turns a content folder into checked scenes, reporting problems as fault lines; an empty list
 * means success. Installing reads the layer names, points the run's library at the folder, reads
 * the build list and hands the engine a provider. When asked for a scene, the provider expands its
 * file, runs the added checks on the tree and wraps it in a source that builds the objects later,
 * so a refused scene has built nothing. Validation walks the same folder with a library of its own
 * and gathers faults from the settings, templates and scenes together. Both paths share two lists
 * of checks: one registered for the whole process, one held in the current run's state.
 */
#include "engine/content/content.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/content/content_local.h"
#include "engine/core/engine.h"
#include "engine/core/layer_mask.h"
#include "engine/core/log.h"
#include "engine/core/run_state.h"

namespace duckrail {
namespace {

namespace fs = std::filesystem;

// Registered with the types, for every run.
std::vector<ContentCheck>& RegisteredChecks() {
  // A function-local static is created on first use, so a check can be registered during static
  // initialisation, whichever file is initialised first.
  static std::vector<ContentCheck> checks;
  return checks;
}

// Added for one run.
struct RunAddedChecks {
  std::vector<ContentCheck> checks;
};

// Lets CheckScene return early, without fetching the library or making a tree, when neither list
// has a check to run.
bool HasChecks() {
  return !RegisteredChecks().empty() || !RunState::Current().Get<RunAddedChecks>().checks.empty();
}

// The template list of the library as the content checks see it.
void ListTemplates(content::Library& library, ContentTree& tree, std::vector<std::string>* faults) {
  for (const auto& [name, path] : library.TemplateIndex()) {
    content::Library::Status status = content::Library::Status::Ok;
    std::string cycle;
    Template* tpl = library.LoadTemplate(name, status, cycle);
    if (!tpl) continue;
    if (faults) faults->insert(faults->end(), tpl->Faults().begin(), tpl->Faults().end());
    ContentFile listed{ContentFile::Kind::Template,   tpl->File(), name, -1,
                       content::Library::DocOf(*tpl), {}};
    // A template with faults is still listed, but with an empty root. TemplateRoot then stops at
    // this entry and yields the empty root, and the checks have no half-expanded tree to walk.
    if (tpl->Ok()) listed.root = ContentNode::Of(content::Library::TreeOf(*tpl).root.get());
    tree.files.push_back(std::move(listed));
  }
}

// Template lookup for checks of a tree that does not list every template.
std::function<ContentNode(std::string_view)> TemplateFinder(content::Library& library) {
  // The library is captured by reference, so it must still exist whenever a check calls this
  // function. The node returned wraps a pointer into the library's own tree and copies nothing.
  return [&library](std::string_view name) {
    const Template* tpl = library.Find(name);
    return tpl ? ContentNode::Of(content::Library::TreeOf(*tpl).root.get()) : ContentNode();
  };
}

// Gives AddTemplateFaults the reason a template cannot be used. An empty result makes it report
// the template as missing, so text is returned just where a cause is known.
std::function<std::string(std::string_view)> TemplateCauses(content::Library& library) {
  return [&library](std::string_view name) {
    content::Library::Status status = content::Library::Status::Ok;
    std::string cycle;
    const Template* tpl = library.LoadTemplate(name, status, cycle);
    // A cycle is answered before the test of the template pointer below, as its text comes from
    // the status and the cycle string alone.
    if (status == content::Library::Status::Cycle)
      return "template \"" + std::string(name) + "\" places itself: " + cycle;
    if (status != content::Library::Status::Faulty || !tpl) return std::string();
    const std::string& cause = content::Library::CauseOf(*tpl);
    // The cause followed down through placed templates is preferred; without one, the template's
    // own first fault stands in.
    return cause.empty() && !tpl->Faults().empty() ? tpl->Faults().front() : cause;
  };
}

// The tree's ways to the library's templates.
void UseLibrary(ContentTree& tree, content::Library& library) {
  tree.findTemplate = TemplateFinder(library);
  tree.templateCause = TemplateCauses(library);
}

// Runs the added checks; a fault that several copies of one template share is listed once.
void RunChecks(const ContentTree& tree, std::vector<std::string>& faults) {
  // Duplicates are dropped from this position on, so lines the caller had already gathered stay as
  // they are. The checks still receive the whole list and can see those earlier lines.
  const std::size_t start = faults.size();
  for (const ContentCheck& check : RegisteredChecks()) check(tree, faults);
  for (const ContentCheck& check : RunState::Current().Get<RunAddedChecks>().checks) {
    check(tree, faults);
  }
  std::set<std::string> seen;
  std::size_t kept = start;
  // Compacts in place, keeping first occurrences in order. With start 2 and added lines x, y, x, z
  // at 2 to 5, the second x is skipped, z moves from 5 to 4 and the list is cut to 5 lines.
  for (std::size_t i = start; i < faults.size(); ++i) {
    if (!seen.insert(faults[i]).second) continue;
    // The set holds its own copy of the line, so moving the string away does not disturb later
    // comparisons. The test avoids moving a string onto itself.
    if (kept != i) faults[kept] = std::move(faults[i]);
    ++kept;
  }
  faults.resize(kept);
}

/// A scene from the build list, expanded and checked before the old scene goes.
class FileSceneSource final : public SceneSource {
 public:
  FileSceneSource(std::string name, std::unique_ptr<content::ExpandedTree> tree)
      : name_(std::move(name)), tree_(std::move(tree)) {}
  std::string Name() const override { return name_; }
  void Build(Scene& scene) override {
    // The null parent puts the objects at the scene's root. The tree was expanded and checked
    // before this source was made, so no fault is reported here.
    content::BuildTree(*tree_, scene, nullptr, nullptr, nullptr);
  }

 private:
  std::string name_;
  std::unique_ptr<content::ExpandedTree> tree_;
};

// Shortens a fault list to one line for callers with a single error string: three faults give the
// first followed by "(and 2 more faults)". An empty list still gives a text, so a refusal has a
// message.
std::string OneLine(const std::vector<std::string>& faults) {
  if (faults.empty()) return "refused";
  if (faults.size() == 1) return faults.front();
  return faults.front() + " (and " + std::to_string(faults.size() - 1) + " more faults)";
}

fs::path ScenePath(const std::string& contentDir, const std::string& name) {
  return fs::path(contentDir) / "scenes" / (name + ".json");
}

// Reads the optional layer settings. Bad entries are reported and skipped while the rest go on.
// With `apply`, a good entry is named at once, so a fault further down does not undo it.
std::vector<std::string> ReadLayers(const std::string& contentDir,
                                    std::shared_ptr<const Json>* docOut, bool apply) {
  std::vector<std::string> faults;
  const fs::path file = fs::path(contentDir) / "settings" / "layers.json";
  std::error_code error;
  // A missing file is no fault, as the settings are optional; `docOut` is then left untouched.
  if (!fs::exists(file, error)) return faults;
  const std::string shown = content::ShownPath(file);
  std::shared_ptr<const Json> doc = ReadContentJson(file, shown, faults);
  if (docOut) *docOut = doc;
  if (!doc) return faults;
  if (!doc->is_object()) {
    faults.push_back(shown + ": /: expected an object of layer index -> name");
    return faults;
  }
  std::map<std::string, int, std::less<>> seen;
  for (auto it = doc->begin(); it != doc->end(); ++it) {
    const std::string at = shown + ": /" + FieldContext::EscapeKey(it.key());
    int layer = -1;
    try {
      std::size_t used = 0;
      layer = std::stoi(it.key(), &used);
      // std::stoi stops at the first character it cannot use, so "8x" gives 8 with one character
      // used out of two and is refused. A key without a leading number, or too large for an int,
      // throws and ends up as -1 too.
      if (used != it.key().size()) layer = -1;
    } catch (const std::exception&) {
      layer = -1;
    }
    if (layer < 0 || layer > 31) {
      faults.push_back(at + ": expected a layer index 0-31 as the key");
      continue;
    }
    if (!it.value().is_string() || it.value().get_ref<const std::string&>().empty()) {
      faults.push_back(at + ": expected a layer name");
      continue;
    }
    const std::string& name = it.value().get_ref<const std::string&>();
    // The map remembers which layer took a name first. With "8" and "9" both "Duck", the second
    // emplace adds nothing, and the fault at /9 names layer 8.
    if (auto [prior, added] = seen.emplace(name, layer); !added) {
      faults.push_back(at + ": the name \"" + Shorten(name) + "\" is taken by layer " +
                       std::to_string(prior->second));
      continue;
    }
    if (apply) Layers::SetName(layer, name);
  }
  return faults;
}

}  // namespace

void ContentTree::AddTemplateFaults(std::string_view name, std::string_view needer,
                                    std::vector<std::string>& faults) const {
  const std::string cause = templateCause ? templateCause(name) : std::string();
  const std::string where = contentDir + "/templates";
  if (cause.empty()) {
    faults.push_back(where + ": the template \"" + std::string(name) + "\" is missing (needed by " +
                     std::string(needer) + ")");
    return;
  }
  // The cause goes in before the line that says "the fault above", and is not repeated if an
  // earlier step or another needer has already listed it.
  if (std::find(faults.begin(), faults.end(), cause) == faults.end()) faults.push_back(cause);
  faults.push_back(where + ": the template \"" + std::string(name) +
                   "\" is refused for the fault above (needed by " + std::string(needer) + ")");
}

// Listed templates win over the lookup function, even when their root is empty because they were
// refused. Without a lookup function, an unlisted name yields an empty node.
ContentNode ContentTree::TemplateRoot(std::string_view name) const {
  for (const ContentFile& f : files) {
    if (f.kind == ContentFile::Kind::Template && f.name == name) return f.root;
  }
  return findTemplate ? findTemplate(name) : ContentNode();
}

const ContentFile* ContentTree::FindScene(int buildIndex) const {
  for (const ContentFile& f : files) {
    if (f.kind == ContentFile::Kind::Scene && f.buildIndex == buildIndex) return &f;
  }
  return nullptr;
}

// Checks are not compared with those already present: adding one twice runs it twice, though
// RunChecks drops the repeated lines.
void AddContentCheck(ContentCheck check) {
  RegisteredChecks().push_back(std::move(check));
}

void AddRunContentCheck(ContentCheck check) {
  RunState::Current().Get<RunAddedChecks>().checks.push_back(std::move(check));
}

std::vector<std::string> LoadLayerNames(const std::string& contentDir) {
  return ReadLayers(contentDir, nullptr, true);
}

std::vector<std::string> ReadBuildList(const std::string& contentDir,
                                       std::vector<std::string>& faults) {
  std::vector<std::string> names;
  const fs::path file = fs::path(contentDir) / "scenes" / "build.json";
  const std::string shown = content::ShownPath(file);
  std::shared_ptr<const Json> doc = ReadContentJson(file, shown, faults);
  if (!doc) return names;
  if (!doc->is_object()) {
    faults.push_back(shown + ": /: expected {\"scenes\": [scene names]}");
    return names;
  }
  for (auto it = doc->begin(); it != doc->end(); ++it) {
    // An unknown key is a fault but does not stop the reading, so problems in the scene list are
    // reported in the same pass.
    if (it.key() != "scenes") {
      faults.push_back(shown + ": /" + FieldContext::EscapeKey(it.key()) + ": unknown key");
    }
  }
  const auto scenes = doc->find("scenes");
  if (scenes == doc->end() || !scenes->is_array()) {
    faults.push_back(shown + ": /scenes: expected an array of scene names");
    return names;
  }
  for (std::size_t i = 0; i < scenes->size(); ++i) {
    const Json& name = (*scenes)[i];
    const std::string at = shown + ": /scenes/" + std::to_string(i);
    if (!name.is_string() || name.get_ref<const std::string&>().empty()) {
      faults.push_back(at + ": expected a scene name");
      // An empty name holds the place of a bad entry, because position is build index. In
      // ["Startup", 5, "Level 1"], "Level 1" must keep index 2.
      names.emplace_back();
      continue;
    }
    // A name is a file of scenes/ and never a path out of it.
    const std::string& text = name.get_ref<const std::string&>();
    // front() relies on the empty string having been refused above. The leading-dot test also
    // covers "..".
    if (text.find_first_of("/\\") != std::string::npos || text.find('\0') != std::string::npos ||
        text.front() == '.') {
      faults.push_back(at + ": \"" + Shorten(text) +
                       "\" is not a scene name (no folders, no leading dot)");
      names.emplace_back();
      continue;
    }
    names.push_back(text);
  }
  // Counts the entries as written, including those refused above, so a bad name does not bring a
  // second, misleading fault about the length.
  if (scenes->size() < 2) {
    faults.push_back(shown + ": /scenes: the game needs the start-up scene and at least one level");
  }
  return names;
}

std::vector<std::string> ValidateContent(const std::string& contentDir) {
  std::vector<std::string> faults;
  ContentTree tree;
  tree.contentDir = contentDir;

  ContentFile layers{ContentFile::Kind::Settings, {}, "layers.json", -1, nullptr, {}};
  // Layer names are set before templates and scenes are read, since an object may give its layer
  // by name. This changes the current layer names even though the call is a check.
  const std::vector<std::string> layerFaults = ReadLayers(contentDir, &layers.doc, true);
  faults.insert(faults.end(), layerFaults.begin(), layerFaults.end());
  if (layers.doc) {
    layers.path = content::ShownPath(fs::path(contentDir) / "settings" / "layers.json");
    tree.files.push_back(layers);
  }

  const std::vector<std::string> scenes = ReadBuildList(contentDir, faults);
  tree.files.push_back(
      ContentFile{ContentFile::Kind::BuildList,
                  content::ShownPath(fs::path(contentDir) / "scenes" / "build.json"),
                  "build.json",
                  -1,
                  nullptr,
                  {}});

  content::Library library(contentDir);
  const auto& indexFaults = library.IndexFaults();
  faults.insert(faults.end(), indexFaults.begin(), indexFaults.end());
  // Templates are listed ahead of the scenes and their faults go into the shared list, so a check
  // that later needs a faulty template finds its cause there already.
  ListTemplates(library, tree, &faults);
  UseLibrary(tree, library);

  // Owns the expanded trees until the checks have run. The nodes in `tree.files` are made from raw
  // pointers, which would dangle if each tree died at the end of its loop step.
  std::vector<std::unique_ptr<content::ExpandedTree>> expanded;
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    // ReadBuildList has already reported this entry. Skipping it leaves `i` in step with the build
    // index of the scenes after it.
    if (scenes[i].empty()) continue;
    const fs::path file = ScenePath(contentDir, scenes[i]);
    ContentFile scene{ContentFile::Kind::Scene,
                      content::ShownPath(file),
                      scenes[i],
                      static_cast<int>(i),
                      nullptr,
                      {}};
    if (auto sceneTree = library.LoadScene(file, faults, &scene.doc)) {
      scene.root = ContentNode::Of(sceneTree->root.get());
      expanded.push_back(std::move(sceneTree));
    }
    // A refused scene is listed too, with an empty root, so FindScene can still find its index.
    // Checks must therefore test the root before walking it.
    tree.files.push_back(std::move(scene));
  }

  RunChecks(tree, faults);
  return faults;
}

std::vector<std::string> CheckScene(const ContentFile& scene) {
  std::vector<std::string> faults;
  // A scene without an expanded root returns no faults here, so an empty result says nothing about
  // whether the file could be expanded; the caller must know that already.
  if (!HasChecks() || !scene.root) return faults;
  content::Library& library = content::RunLibrary();
  ContentTree tree;
  tree.contentDir = library.Dir().string();
  // The tree holds just this one scene, so templates are fetched from the run's library when a
  // check asks for them.
  UseLibrary(tree, library);
  tree.files.push_back(scene);
  RunChecks(tree, faults);
  return faults;
}

namespace {

bool Install(Engine& engine, const std::string& contentDir, std::vector<std::string>& faults) {
  faults = LoadLayerNames(contentDir);
  content::SetRunLibrary(contentDir);
  const std::vector<std::string> scenes = ReadBuildList(contentDir, faults);
  // Any fault so far stops before SetSceneProvider, leaving the engine's provider as it was. The
  // layer names and the run's library have already been switched by then.
  if (!faults.empty()) return false;
  // The folder and names are captured by value because the provider outlives this call. The
  // library is looked up again on each load instead of being captured.
  SceneProvider provider = [contentDir, scenes](
                               int buildIndex, std::string& error) -> std::unique_ptr<SceneSource> {
    std::vector<std::string> sceneFaults;
    // at() throws for an index outside the list; a negative one becomes a huge size_t and throws
    // as well.
    const std::string& name = scenes.at(static_cast<std::size_t>(buildIndex));
    const fs::path file = ScenePath(contentDir, name);
    std::shared_ptr<const Json> doc;
    std::unique_ptr<content::ExpandedTree> tree =
        content::RunLibrary().LoadScene(file, sceneFaults, &doc);
    if (tree) {
      // The level-data checks of --validate: a scene that breaks them is never built.
      ContentFile scene{
          ContentFile::Kind::Scene, content::ShownPath(file), name, buildIndex, doc, {}};
      scene.root = ContentNode::Of(tree->root.get());
      sceneFaults = CheckScene(scene);
      // Logged one by one, since `error` carries just the first fault and a count.
      for (const std::string& fault : sceneFaults) Log::Error(fault);
    }
    if (!tree || !sceneFaults.empty()) {
      error = OneLine(sceneFaults);
      return nullptr;
    }
    return std::make_unique<FileSceneSource>(name, std::move(tree));
  };
  // The scene count and the names come from the same list the provider indexes, so an index below
  // that count is valid for it.
  engine.SetSceneProvider(std::move(provider), static_cast<int>(scenes.size()), scenes);
  return true;
}

}  // namespace

bool InstallContent(Engine& engine, const std::string& contentDir, std::string& error) {
  std::vector<std::string> faults;
  if (Install(engine, contentDir, faults)) return true;
  error = OneLine(faults);
  return false;
}

bool InstallContent(Engine& engine, const std::string& contentDir) {
  std::vector<std::string> faults;
  if (Install(engine, contentDir, faults)) return true;
  for (const std::string& fault : faults) Log::Error(fault);
  return false;
}

}  // namespace duckrail
