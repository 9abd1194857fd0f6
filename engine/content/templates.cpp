/*
 * Loads templates by name, logs why a faulty one is refused, and spawns live copies of good ones.
 * The library and the set of names already reported sit together in the current run's state, so
 * Load, Exists and the content directory calls all work on the same pair. Spawn takes a loaded
 * template and builds from its tree without looking the name up again.
 */
#include "engine/content/templates.h"

#include <set>

#include "engine/content/content_local.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/run_state.h"
#include "engine/core/scene.h"

namespace duckrail {
namespace content {
namespace {

// The run's template library, and the templates whose faults it has already logged.
struct TemplateState {
  std::unique_ptr<Library> library;
  std::set<std::string, std::less<>> reported;
};

TemplateState& State() {
  return RunState::Current().Get<TemplateState>();
}

}  // namespace

Library& RunLibrary() {
  TemplateState& state = State();
  // Made on first use, so a run that never sets a directory reads from "content".
  if (!state.library) state.library = std::make_unique<Library>("content");
  return *state.library;
}

void SetRunLibrary(const std::filesystem::path& contentDir) {
  TemplateState& state = State();
  // The new library is constructed before the assignment frees the old one, which matters to
  // Clear, as it passes in the old library's own directory.
  state.library = std::make_unique<Library>(contentDir);
  // Forgetting the names lets a template that is still faulty be logged again after a reload.
  state.reported.clear();
}

}  // namespace content

Template::Template(std::string name, std::string file)
    : name_(std::move(name)), file_(std::move(file)) {}

// Defined here because the header only forward-declares ExpandedTree, and unique_ptr needs the
// complete type to delete it.
Template::~Template() = default;

const Template* Templates::Load(std::string_view name) {
  content::Library& library = content::RunLibrary();
  content::Library::Status status = content::Library::Status::Ok;
  std::string cycle;
  Template* found = library.LoadTemplate(name, status, cycle);
  if (status == content::Library::Status::Ok) return found;
  // The name is inserted only for a faulty template, and the insert succeeds only once, so later
  // loads return null silently. Other failures return null without a log line.
  if (status == content::Library::Status::Faulty &&
      content::State().reported.emplace(name).second) {
    const auto& faults = found->Faults();
    // With three faults the line shows the first and "(and 2 more faults)".
    if (faults.size() > 1) {
      Log::Error("template \"{}\" refused: {} (and {} more faults)", name, faults.front(),
                 faults.size() - 1);
    } else {
      Log::Error("template \"{}\" refused: {}", name, faults.front());
    }
  }
  return nullptr;
}

bool Templates::Exists(std::string_view name) {
  return content::RunLibrary().TemplateExists(name);
}

std::string Templates::ContentDirectory() {
  return content::RunLibrary().Dir().string();
}

void Templates::SetContentDirectory(const std::string& contentDir) {
  content::SetRunLibrary(contentDir);
}

void Templates::Clear() {
  content::SetRunLibrary(content::RunLibrary().Dir());
}

SceneObject* Spawn(const Template& tpl, const glm::vec3& position, const glm::quat& rotation,
                   Transform* parent) {
  if (!tpl.Ok()) return nullptr;
  Scene& scene = parent ? parent->Owner().GetScene() : ActiveScene();
  return content::BuildTree(content::Library::TreeOf(tpl), scene, parent, &position, &rotation)
      .front();
}

SceneObject* Spawn(const Template& tpl, Transform* parent) {
  if (!tpl.Ok()) return nullptr;
  Scene& scene = parent ? parent->Owner().GetScene() : ActiveScene();
  // Null position and rotation keep the root's pose from the file.
  return content::BuildTree(content::Library::TreeOf(tpl), scene, parent, nullptr, nullptr).front();
}

bool FieldCodec<TemplateRef>::Read(const Json& json, TemplateRef& out, FieldContext& ctx) {
  if (json.is_null()) {
    out.name.clear();
    return true;
  }
  if (!json.is_string()) return ctx.Fail("expected a template name or null");
  const std::string& name = json.get_ref<const std::string&>();
  // Existence is tested only while checking; otherwise the name is stored as it stands. A failed
  // read leaves `out` unchanged.
  if (ctx.Checking() && !ctx.TemplateExists(name)) {
    return ctx.Fail("unknown template \"" + Shorten(name) + "\"");
  }
  out.name = name;
  return true;
}

}  // namespace duckrail
