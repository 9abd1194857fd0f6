// The content loader's face: reading a content file's JSON, and the read-only view of a loaded
// file's expanded tree (templates placed, overrides applied) that the content checks and tools
// walk. engine/content/loader.cpp implements it; content.h (the folder, the checks, the scene
// provider) stands on it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/codec_fwd.h"
#include "engine/core/component.h"

namespace duckrail {

/// The most one content file may hold.
inline constexpr std::size_t kMaxContentFileBytes = std::size_t{8} << 20;
/// How deep arrays and objects may nest in a content file (the deepest file of the game nests
/// 17 levels).
inline constexpr int kMaxJsonDepth = 64;

/// Parses the text of a content file shown as `shown` in fault lines. Null, with one fault line,
/// when it is not JSON or nests deeper than kMaxJsonDepth; null, with a line for each, when an
/// object repeats a key.
std::shared_ptr<const Json> ParseContentJson(std::string_view text, const std::string& shown,
                                             std::vector<std::string>& faults);
/// Reads and parses a content file of at most kMaxContentFileBytes, as ParseContentJson.
std::shared_ptr<const Json> ReadContentJson(const std::filesystem::path& file,
                                            const std::string& shown,
                                            std::vector<std::string>& faults);

namespace content {
struct NodeSpec;
struct ComponentSpec;
}  // namespace content

class ContentNode;

/// One component of an object in a loaded file's expanded tree, read-only: its fields are the
/// values that stand after template placement and overrides, each with the file and JSON path
/// it was written at.
class ContentComponent {
 public:
  ContentComponent() = default;
  explicit operator bool() const { return spec_ != nullptr; }

  /// The registered type name ("Platform").
  const std::string& TypeName() const;
  /// True when some file sets the field.
  bool Has(std::string_view field) const;
  /// The value some file sets for the field, or null.
  const Json* Value(std::string_view field) const;
  /// The built-in "enabled" switch as the files leave it.
  bool Enabled() const;
  /// "file: /json/path" of the field's value, followed by `below` ("/2" for its third element);
  /// the component's own place and the field's name when no file sets it.
  std::string Where(std::string_view field = {}, std::string_view below = {}) const;
  /// The object a reference names: the field's value, or the reference at JSON pointer `below`
  /// inside it ("/0/highPoint"). Empty when unset or not a reference.
  ContentNode Target(std::string_view field, std::string_view below = {}) const;

  /// A fresh component of type C with every field the files set read in through the field
  /// tables (references stay null: use Target); null when the component is not a C.
  template <typename C>
  std::unique_ptr<C> Read() const {
    std::unique_ptr<Component> read = ReadComponent();
    if (auto* typed = dynamic_cast<C*>(read.get())) {
      read.release();
      return std::unique_ptr<C>(typed);
    }
    return nullptr;
  }

 private:
  friend class ContentNode;
  explicit ContentComponent(const content::ComponentSpec* written) : spec_(written) {}
  std::unique_ptr<Component> ReadComponent() const;
  const content::ComponentSpec* spec_ = nullptr;
};

/// One object of a loaded file's expanded tree (templates placed, overrides applied), read-only.
/// A cheap handle; it stays valid as long as the tree it came from.
class ContentNode {
 public:
  ContentNode() = default;
  explicit operator bool() const { return spec_ != nullptr; }

  const std::string& Name() const;
  const std::string& Tag() const;
  int Layer() const;
  bool Active() const;
  /// True for the unbuilt root above a scene's objects.
  bool IsSceneRoot() const;

  std::size_t ChildCount() const;
  /// Child `index`, or an empty node past the last.
  ContentNode Child(std::size_t index) const;
  /// The last child, or an empty node.
  ContentNode LastChild() const;

  /// The object's first component of type `type` or of a type derived from it, or an empty one.
  ContentComponent Component(std::string_view type) const;
  bool Has(std::string_view type) const { return static_cast<bool>(Component(type)); }
  /// This object or the first below it (depth first) with that name, or an empty node.
  ContentNode FindNamed(std::string_view name) const;
  /// True when this object or one below it carries a component of that type.
  bool AnyHas(std::string_view type) const;
  /// Calls `visit` for this object and every one below it, parents first.
  void Walk(const std::function<void(const ContentNode&)>& visit) const;

  /// "file: /json/path" of where the object was written (for a template's copy: in the template,
  /// so that every copy reports a fault of the template on one line), followed by `below`.
  std::string Where(std::string_view below = {}) const;

  /// The view of a loader node.
  static ContentNode Of(const content::NodeSpec* node) { return ContentNode(node); }
  /// The same object of the same tree.
  friend bool operator==(const ContentNode&, const ContentNode&) = default;

 private:
  explicit ContentNode(const content::NodeSpec* node) : spec_(node) {}
  const content::NodeSpec* spec_ = nullptr;
};

}  // namespace duckrail
