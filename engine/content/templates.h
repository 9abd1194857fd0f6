// Templates: object trees stored as JSON in content/templates/, loaded by name and spawned as
// live copies. References inside a template point into each copy.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/content/codec_fwd.h"

namespace duckrail {

namespace content {
struct ExpandedTree;
class Library;
}  // namespace content

class SceneObject;
class Transform;

/// A loaded, checked template.
class Template {
 public:
  ~Template();
  Template(const Template&) = delete;
  Template& operator=(const Template&) = delete;

  /// The template's name ("Water Duck").
  const std::string& Name() const { return name_; }
  /// The file it was read from, as fault lines show it.
  const std::string& File() const { return file_; }
  /// The fault lines of the file (empty for a template that loaded).
  const std::vector<std::string>& Faults() const { return faults_; }
  /// True when the file had no fault.
  bool Ok() const { return faults_.empty() && tree_ != nullptr; }

 private:
  friend class content::Library;
  Template(std::string name, std::string file);

  std::string name_;
  std::string file_;
  std::vector<std::string> faults_;
  std::string cause_;  // the fault at the bottom of a chain of placed faulty templates
  std::shared_ptr<const Json> doc_;
  std::unique_ptr<content::ExpandedTree> tree_;
};

/// The template library of the installed content folder.
class Templates {
 public:
  /// The template called `name`, loaded and checked once; null for an unknown name (and,
  /// with one error line, for a template whose file has faults).
  static const Template* Load(std::string_view name);
  /// True when a file for the template exists (it is not loaded).
  static bool Exists(std::string_view name);
  /// The content folder templates are read from (its "settings" folder holds the records).
  static std::string ContentDirectory();
  /// Reads templates from `contentDir`/templates from now on (drops the cache).
  static void SetContentDirectory(const std::string& contentDir);
  /// Forgets every loaded template (files are read again on the next Load).
  static void Clear();
};

/// Builds a live copy of `tpl` in the active scene (or the parent's scene) with its root at
/// world `position` and `rotation`, under `parent` (the scene root when null). Every object's
/// fields are set and references resolved before OnCreate runs, in hierarchy order.
SceneObject* Spawn(const Template& tpl, const glm::vec3& position, const glm::quat& rotation,
                   Transform* parent = nullptr);
/// Builds a live copy keeping the root's pose from the file (local to `parent`).
SceneObject* Spawn(const Template& tpl, Transform* parent = nullptr);

/// A field naming a template; checked to exist when the file is loaded. null = none.
struct TemplateRef {
  std::string name;

  /// The template, or null when none is named (or it cannot be loaded).
  const Template* Get() const { return name.empty() ? nullptr : Templates::Load(name); }
  /// True when a template is named.
  bool IsSet() const { return !name.empty(); }
  friend bool operator==(const TemplateRef&, const TemplateRef&) = default;
};

/// A template name (a string) or null.
template <>
struct FieldCodec<TemplateRef, void> {
  static bool Read(const Json& json, TemplateRef& out, FieldContext& ctx);
};

}  // namespace duckrail
