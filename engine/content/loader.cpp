/*
 * Turns content files into live scene objects in stages. ParseContentJson yields a document, the
 * Expander drafts it into a tree of NodeSpecs with placed templates copied in, CheckTree reads the
 * drafted component fields without touching a scene, and BuildTree creates the objects first and
 * sets their fields second. Drafted fields point straight into the JSON documents, so a tree holds
 * a share of its documents for as long as it lives. Library caches the templates it loads, faulty
 * ones included, and faults gather in a list so that one run can report many. ContentNode and
 * ContentComponent at the end are read-only views over the same drafts.
 */
#include "engine/content/loader.h"

// Reading scene and template files: parse, expand (place templates, apply overrides), check
// every value and reference against the expanded tree, and only then build live objects.
#include <cxxabi.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>

#include "engine/content/content_local.h"
#include "engine/content/json_reader.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/run_state.h"

namespace duckrail::content {
namespace fs = std::filesystem;

namespace {

/// Whether a component type is of the type a reference wants, tried once on a fresh instance.
struct PassCache {
  // Keyed by type and test together, because one component type answers differently for different
  // wanted types.
  std::map<std::pair<const TypeInfo*, ComponentTest>, bool> results;
};

// Runs the test on a sample made by the type's factory, so C++ base classes count even if the
// registry records no such base. Component constructors therefore run during checking too. The
// sample is destroyed on return and is not attached to an object. A type without a factory gives
// false.
bool Passes(const TypeInfo& info, ComponentTest test) {
  auto& cache = RunState::Current().Get<PassCache>().results;
  const auto key = std::make_pair(&info, test);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  bool result = false;
  if (info.factory) {
    std::unique_ptr<Component> sample = info.factory();
    result = sample && test(*sample);
  }
  // A false result is stored as well, so the pair is not sampled again while this cache lives.
  cache.emplace(key, result);
  return result;
}

// Walks the registered base chain and compares TypeInfo addresses, not names. A null type gives
// false, which lets callers pass a component draft's type unchecked.
bool SameOrDerived(const TypeInfo* type, const TypeInfo* wanted) {
  for (const TypeInfo* t = type; t; t = t->base) {
    if (t == wanted) return true;
  }
  return false;
}

// A name for fault messages: the registered name if there is one, else the demangled C++ name,
// else the raw type name.
std::string TypeName(std::type_index type) {
  if (const TypeInfo* info = TypeRegistry::Instance().Find(type)) return info->name;
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  // __cxa_demangle allocates its text with malloc, so it is freed here once name holds a copy;
  // free accepts the null of a failed call.
  std::free(demangled);
  // The prefix is 10 characters long, so duckrail::Thing is shown as Thing.
  if (name.rfind("duckrail::", 0) == 0) name.erase(0, 10);
  return name;
}

// Goes down from scope one segment at a time and takes the first child with the matching name, so
// a later sibling of the same name cannot be reached. An empty path is the scope itself, and a
// null scope gives null.
const NodeSpec* FindPath(const NodeSpec* scope, std::string_view path) {
  const NodeSpec* node = scope;
  if (path.empty()) return node;
  std::size_t start = 0;
  while (node && start <= path.size()) {
    // For "a/b" the segments are at 0 and 2, then start becomes 4, past the size of 3, and the
    // loop ends. For "a/" start becomes 2, equal to the size, so an empty segment is tried once
    // more and the lookup fails.
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    const NodeSpec* next = nullptr;
    for (const auto& child : node->children) {
      // An empty segment matches nothing, not even a child with an empty name, so a leading,
      // trailing or doubled slash makes the path fail.
      if (!segment.empty() && child->name == segment) {
        next = child.get();
        break;
      }
    }
    node = next;
    start = end + 1;
  }
  return node;
}

NodeSpec* FindPath(NodeSpec* scope, std::string_view path) {
  // The cast only gives back the mutability that the caller's own pointer had.
  return const_cast<NodeSpec*>(FindPath(static_cast<const NodeSpec*>(scope), path));
}

/// Live objects made for the drafts of one build.
struct BuildMap {
  // Both maps are keyed by draft addresses, so the expanded tree must not be changed between
  // creating the objects and applying their fields.
  std::unordered_map<const NodeSpec*, SceneObject*> objects;
  std::unordered_map<const ComponentSpec*, Component*> components;
};

/// The context codecs read in: checking against the expanded tree, or building with `map`.
class LoaderContext final : public FieldContext {
 public:
  // The library and the map are borrowed and must outlive the context. A null map selects the
  // checking pass.
  LoaderContext(Library& library, const BuildMap* map) : library_(library), map_(map) {}

  // Must be called before each value is read, since one context serves many fields: it sets the
  // path shown in faults, the list they go to and the node from which reference paths start. The
  // Expander passes a null scope for values that hold no references.
  void Begin(const std::string& file, const JsonPath& path, std::vector<std::string>& faults,
             const NodeSpec* scope) {
    Reset(file, path, &faults);
    scope_ = scope;
  }

  bool Checking() const override { return map_ == nullptr; }

  bool TemplateExists(std::string_view name) override { return library_.TemplateExists(name); }

  // Finds the draft node from the scope, then picks the object, the transform or a component of
  // it. The same faults are reported in both passes; only with a map is a live target stored in
  // out.
  bool ResolveRef(const Json& json, RefKind kind, ComponentTest test, std::type_index type,
                  Object*& out) override {
    out = nullptr;
    if (json.is_null()) return true;
    std::string path;
    std::string componentName;
    // Kept apart from componentName, so that an empty component name still counts as given.
    bool namesComponent = false;
    if (json.is_string()) {
      path = json.get<std::string>();
    } else if (json.is_object()) {
      bool hasPath = false;
      for (auto it = json.begin(); it != json.end(); ++it) {
        // Puts the key on the JSON path for this turn of the loop, so a fault in it is shown below
        // the reference; it is gone again for the checks after the loop.
        Segment segment(*this, it.key());
        if (it.key() == "path" && it.value().is_string()) {
          path = it.value().get<std::string>();
          hasPath = true;
        } else if (it.key() == "component" && it.value().is_string()) {
          componentName = it.value().get<std::string>();
          namesComponent = true;
        } else if (it.key() == "path" || it.key() == "component") {
          return Fail("expected a string");
        } else {
          return Fail("unknown key of a reference (expected \"path\" and \"component\")");
        }
      }
      if (!hasPath) return Fail("expected {\"path\": \"...\"} in the reference");
    } else {
      return Fail("expected an object path, {\"path\": ..., \"component\": ...} or null");
    }
    if (namesComponent && kind != RefKind::Component) {
      return Fail("a reference to an object names no component");
    }
    const NodeSpec* node = FindPath(scope_, path);
    // Fields written in a scene file have the scene root as their scope, and that is no object, so
    // an empty path is refused there. In a template the empty path means the template's root
    // object.
    if (!node || node->sceneRoot) return Fail("no object at the path \"" + Shorten(path) + "\"");
    if (kind != RefKind::Component) {
      if (map_) {
        // Every node of the tree is built before any field is applied, so at() finds the entry.
        SceneObject* object = map_->objects.at(node);
        out = kind == RefKind::Object ? static_cast<Object*>(object)
                                      : static_cast<Object*>(&object->GetTransform());
      }
      return true;
    }
    const ComponentSpec* found = nullptr;
    if (namesComponent) {
      const TypeInfo* named = TypeRegistry::Instance().Find(componentName);
      if (!named) return Fail("unknown component type \"" + Shorten(componentName) + "\"");
      // The named type must suit the field first; the search below then asks whether the object
      // carries it. The two cases get different messages.
      if (!Passes(*named, test)) {
        return Fail("\"" + Shorten(componentName) + "\" is not a " + TypeName(type));
      }
      for (const ComponentSpec& c : node->components) {
        // A derived component satisfies the named type, and the first match in draft order wins. A
        // second component of exactly the same type on the object cannot be singled out.
        if (SameOrDerived(c.type, named)) {
          found = &c;
          break;
        }
      }
      if (!found)
        return Fail("the object \"" + Shorten(path) + "\" has no " + Shorten(componentName));
    } else {
      for (const ComponentSpec& c : node->components) {
        if (c.type && Passes(*c.type, test)) {
          found = &c;
          break;
        }
      }
      if (!found) return Fail("the object \"" + Shorten(path) + "\" has no " + TypeName(type));
    }
    // The map is keyed by the address of the draft inside the node, which is why found points into
    // the vector and not at a copy.
    if (map_) out = map_->components.at(found);
    return true;
  }

 private:
  Library& library_;
  const BuildMap* map_;
  const NodeSpec* scope_ = nullptr;
};

// Copies a subtree and notes which copy stands for which source node. The depth is counted anew
// from the place of insertion. Copied fields still point at the source's JSON values and scopes,
// so Rescope must follow once the whole subtree is copied.
std::unique_ptr<NodeSpec> CopyNode(const NodeSpec& source, int depth,
                                   std::unordered_map<const NodeSpec*, NodeSpec*>& copies) {
  auto node = std::make_unique<NodeSpec>();
  node->depth = depth;
  node->name = source.name;
  node->tag = source.tag;
  node->layer = source.layer;
  node->active = source.active;
  node->position = source.position;
  node->rotation = source.rotation;
  node->scale = source.scale;
  node->components = source.components;
  node->file = source.file;
  node->path = source.path;
  copies[&source] = node.get();
  for (const auto& child : source.children) {
    node->children.push_back(CopyNode(*child, depth + 1, copies));
  }
  return node;
}

// Moves field scopes from the template's nodes to their copies. Without this a path in a placed
// template would resolve to a node of the cached tree, for which no live object is built. Scopes
// that are not in copies stay as they are.
void Rescope(NodeSpec& node, const std::unordered_map<const NodeSpec*, NodeSpec*>& copies) {
  for (ComponentSpec& c : node.components) {
    for (FieldSpec& f : c.fields) {
      if (auto it = copies.find(f.scope); it != copies.end()) f.scope = it->second;
    }
  }
  for (auto& child : node.children) Rescope(*child, copies);
}

/// Turns the objects of one file into drafts, reporting every fault of their keys.
class Expander {
 public:
  Expander(Library& library, ExpandedTree& tree, std::string file, std::vector<std::string>& faults)
      : library_(library),
        tree_(tree),
        file_(std::move(file)),
        shownFile_(std::make_shared<const std::string>(file_)),
        faults_(faults),
        start_(faults.size()),
        ctx_(library, nullptr) {}

  /// When the first fault was the placement of a faulty template: that template's cause.
  const std::string& FirstCause() const { return firstCause_; }
  /// Objects expanded so far, and the deepest one's depth.
  std::size_t Objects() const { return objects_; }
  int Height() const { return height_; }

  /// Expands an object into a new last child of `parent`; a null scope makes the new object
  /// the root that paths are resolved from. Returns the new node, or null.
  NodeSpec* Object(const Json& json, const JsonPath& path, NodeSpec& parent,
                   const NodeSpec* scope) {
    if (!json.is_object()) {
      Fault(path, "expected an object");
      return nullptr;
    }
    // A placement is expanded before the object's other keys are read, so those keys apply on top
    // of the template's values even when they stand before "template" in the file.
    if (json.contains("template")) {
      NodeSpec* node = Place(json["template"], path.Key("template"), parent);
      if (!node) return nullptr;
      // Paths written in this file start at this file's scope, not at the placed template. Without
      // a given scope the new node is the file's root and serves as its own.
      Keys(json, path, *node, scope ? scope : node, Mode::Placement);
      return node;
    }
    // Room is claimed before the node is added, so a refused object leaves the parent unchanged.
    if (!Fits(path, parent, 1, 1)) return nullptr;
    parent.children.push_back(std::make_unique<NodeSpec>());
    // This pointer survives later siblings: children holds unique_ptrs, so growing the vector
    // moves the pointers and not the nodes.
    NodeSpec* node = parent.children.back().get();
    node->depth = parent.depth + 1;
    node->file = shownFile_;
    node->path = path;
    Keys(json, path, *node, scope ? scope : node, Mode::Plain);
    return node;
  }

 private:
  // Plain is a new object, Placement one that holds a "template" key, Override a node inside a
  // placed template. The mode decides whether components merge with existing ones and which keys
  // are allowed.
  enum class Mode { Plain, Placement, Override };

  // A line reads like "scenes/pond.json: /objects/2/colour: unknown object key".
  void Fault(const JsonPath& path, std::string_view message) {
    faults_.push_back(file_ + ": " + path.String() + ": " + std::string(message));
  }

  // Whether `objects` more objects, `height` levels deep, fit below `parent`; the first that
  // does not is reported, and nothing more is expanded after it.
  bool Fits(const JsonPath& path, const NodeSpec& parent, std::size_t objects, int height) {
    if (full_) return false;
    // A placement passes the template's whole size and height, so it is refused before anything is
    // copied. A parent at depth 3 and a template 4 levels high reach depth 7.
    if (parent.depth + height > kMaxObjectDepth) {
      Fault(path, "objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels");
      full_ = true;
      return false;
    }
    if (objects_ + objects > kMaxObjects) {
      Fault(path, "the file expands to more than " + std::to_string(kMaxObjects) + " objects");
      full_ = true;
      return false;
    }
    // The counters rise only once both limits hold. They later become the tree's own size and
    // height, which a file placing this template passes in here.
    objects_ += objects;
    height_ = std::max(height_, parent.depth + height);
    return true;
  }

  // Reads a plain value straight into the draft. The codec's result is dropped because a failed
  // read has already added a fault, and that is enough to have the tree refused.
  template <typename T>
  void Read(const Json& json, const JsonPath& path, T& out) {
    ctx_.Begin(file_, path, faults_, nullptr);
    FieldCodec<T>::Read(json, out, ctx_);
  }

  // Hangs a copy of the named template's tree below parent and returns its root, or reports a
  // fault and returns null. Overrides then work on the copy, so the cached template stays as it
  // was loaded.
  NodeSpec* Place(const Json& name, const JsonPath& path, NodeSpec& parent) {
    if (!name.is_string()) {
      Fault(path, "expected a template name");
      return nullptr;
    }
    const std::string& templateName = name.get_ref<const std::string&>();
    Library::Status status = Library::Status::Ok;
    std::string cycle;
    Template* placed = library_.LoadTemplate(templateName, status, cycle);
    // LoadTemplate returns null for Unknown, Cycle and TooDeep, so placed is used only in the
    // Faulty case and after Ok.
    switch (status) {
      case Library::Status::Unknown:
        Fault(path, "unknown template \"" + Shorten(templateName) + "\"");
        return nullptr;
      case Library::Status::Cycle:
        Fault(path, "template cycle: " + cycle);
        return nullptr;
      case Library::Status::TooDeep:
        Fault(path, "templates are placed inside one another more than " +
                        std::to_string(kMaxTemplateNesting) + " deep");
        return nullptr;
      case Library::Status::Faulty:
        // Carries the root cause upward. If a places b, and b's first fault is placing a faulty c,
        // then a's message quotes the fault inside c and not b's complaint about it.
        if (faults_.size() == start_) firstCause_ = Library::CauseOf(*placed);
        Fault(path, "the template \"" + Shorten(templateName) +
                        "\" has faults (first: " + Library::CauseOf(*placed) + ")");
        return nullptr;
      case Library::Status::Ok:
        break;
    }
    const ExpandedTree& source = Library::TreeOf(*placed);
    // Counts are taken from the source tree, so the limit applies to what the file expands to and
    // not to what it writes.
    if (!Fits(path, parent, source.objects, source.height)) return nullptr;
    std::unordered_map<const NodeSpec*, NodeSpec*> copies;
    parent.children.push_back(CopyNode(*source.root, parent.depth + 1, copies));
    NodeSpec* node = parent.children.back().get();
    Rescope(*node, copies);
    // The copied fields hold raw pointers into the template's documents, so this tree takes its
    // own share of them.
    tree_.docs.insert(tree_.docs.end(), source.docs.begin(), source.docs.end());
    return node;
  }

  // Applies the keys in file order and goes on after a fault, so one run lists several. Keys that
  // are absent leave the node's value alone, which for a placed node is the template's.
  void Keys(const Json& json, const JsonPath& path, NodeSpec& node, const NodeSpec* scope,
            Mode mode) {
    for (auto it = json.begin(); it != json.end(); ++it) {
      const std::string& key = it.key();
      const Json& value = it.value();
      const JsonPath at = path.Key(key);
      if (key == "name") {
        Read(value, at, node.name);
      } else if (key == "tag") {
        Read(value, at, node.tag);
      } else if (key == "layer") {
        // A layer may be written as a number or a name, so the plain int codec would not do.
        ctx_.Begin(file_, at, faults_, nullptr);
        ReadLayer(value, node.layer, ctx_);
      } else if (key == "active") {
        Read(value, at, node.active);
      } else if (key == "position") {
        Read(value, at, node.position);
      } else if (key == "rotation") {
        Read(value, at, node.rotation);
      } else if (key == "scale") {
        Read(value, at, node.scale);
      } else if (key == "components") {
        Components(value, at, node, scope, mode != Mode::Plain);
      } else if (key == "children") {
        if (!value.is_array()) {
          Fault(at, "expected an array of objects");
          continue;
        }
        // Children given to a placed or overridden node follow those copied from the template. If
        // a name repeats, FindPath finds the template's child first.
        for (std::size_t i = 0; i < value.size(); ++i) Object(value[i], at.Index(i), node, scope);
      } else if (key == "template" && mode == Mode::Placement) {
        // Placed by the caller.
      } else if (key == "overrides" && mode == Mode::Placement) {
        // Runs where the key stands in the file. If "components" and an override with an empty
        // path set the same field, the later of the two wins.
        Overrides(value, at, node, scope);
      } else if (key == "template" || key == "overrides") {
        Fault(at, "an override cannot place a template or hold overrides");
      } else {
        Fault(at, "unknown object key");
      }
    }
  }

  // Keys are paths from the placed object, and an empty key means that object itself. References
  // inside an override still resolve from the scope of the placing file.
  void Overrides(const Json& json, const JsonPath& path, NodeSpec& root, const NodeSpec* scope) {
    if (!json.is_object()) {
      Fault(path, "expected an object of \"child/path\": {...} overrides");
      return;
    }
    for (auto it = json.begin(); it != json.end(); ++it) {
      const JsonPath at = path.Key(it.key());
      NodeSpec* target = FindPath(&root, it.key());
      if (!target) {
        Fault(at, "no object at the path \"" + Shorten(it.key()) + "\" in the placed template");
        continue;
      }
      if (!it.value().is_object()) {
        Fault(at, "expected an object");
        continue;
      }
      Keys(it.value(), at, *target, scope, Mode::Override);
    }
  }

  void Components(const Json& json, const JsonPath& path, NodeSpec& node, const NodeSpec* scope,
                  bool overriding) {
    // Each type maps to one object of fields, or to an array for several components of that type.
    // When overriding, entry n goes to the node's nth component of exactly that type, and the
    // surplus is added: with two in the template and three entries, the first two are changed and
    // the third is new.
    if (!json.is_object()) {
      Fault(path, "expected an object of component types");
      return;
    }
    for (auto it = json.begin(); it != json.end(); ++it) {
      const JsonPath at = path.Key(it.key());
      const TypeInfo* type = TypeRegistry::Instance().Find(it.key());
      if (!type) {
        Fault(at, "unknown component type");
        continue;
      }
      // Refused here because BuildNode calls the factory without asking again.
      if (!type->factory) {
        Fault(at, "the component type " + type->name + " cannot be created (abstract)");
        continue;
      }
      // Brings the single object and the array to one form for the loop below. The pointers lead
      // into the document, so no JSON is copied.
      std::vector<std::pair<const Json*, JsonPath>> entries;
      if (it.value().is_object()) {
        entries.emplace_back(&it.value(), at);
      } else if (it.value().is_array()) {
        for (std::size_t i = 0; i < it.value().size(); ++i) {
          if (it.value()[i].is_object()) {
            entries.emplace_back(&it.value()[i], at.Index(i));
          } else {
            Fault(at.Index(i), "expected an object of fields");
          }
        }
      } else {
        Fault(at, "expected an object of fields or an array of them");
        continue;
      }
      std::size_t ordinal = 0;
      for (const auto& [fields, fieldsPath] : entries) {
        ComponentSpec* target = nullptr;
        if (overriding) {
          std::size_t seen = 0;
          for (ComponentSpec& c : node.components) {
            // The increment runs only when the type matches, because && stops before it otherwise,
            // so seen counts components of this type alone.
            if (c.type == type && seen++ == ordinal) {
              target = &c;
              break;
            }
          }
        }
        if (!target) {
          node.components.push_back(ComponentSpec{type, {}, nullptr, {}});
          // Points into the vector and holds only until the next push_back, which may move the
          // components.
          target = &node.components.back();
        }
        // The latest writer is recorded, so a required field that is missing from an overridden
        // component is reported at the override.
        target->file = shownFile_;
        target->path = fieldsPath;
        Fields(*fields, fieldsPath, *target, scope);
        ++ordinal;
      }
    }
  }

  void Fields(const Json& json, const JsonPath& path, ComponentSpec& component,
              const NodeSpec* scope) {
    // Values are only noted here, not read: a reference may name an object that is expanded later,
    // so reading waits for CheckTree.
    for (auto it = json.begin(); it != json.end(); ++it) {
      const JsonPath at = path.Key(it.key());
      // A type may register "enabled" itself; otherwise the built-in switch is meant.
      const ContentField* field = FindContentField(*component.type, it.key());
      if (!field && it.key() != "enabled") {
        Fault(at, "unknown field of " + component.type->name);
        continue;
      }
      // The draft keeps this file's scope, so a reference set by an override resolves from the
      // placing file although the component came from the template.
      FieldSpec draft{it.key(), field, &it.value(), shownFile_, at, scope};
      bool replaced = false;
      for (FieldSpec& existing : component.fields) {
        // The whole draft is replaced, with its file, path and scope, so faults point at the value
        // in force. The entry keeps its place in the order in which fields are applied.
        if (existing.name == draft.name) {
          existing = draft;
          replaced = true;
          break;
        }
      }
      if (!replaced) component.fields.push_back(std::move(draft));
    }
  }

  Library& library_;
  ExpandedTree& tree_;
  // Must stay declared before shownFile_, whose initialiser reads it: members are initialised in
  // order of declaration.
  std::string file_;
  std::shared_ptr<const std::string> shownFile_;
  std::vector<std::string>& faults_;
  // The list may arrive with faults in it. While its size still equals this count, the file being
  // expanded has none of its own.
  std::size_t start_;
  std::string firstCause_;
  LoaderContext ctx_;
  std::size_t objects_ = 0;
  int height_ = 0;
  bool full_ = false;
};

// Reports each reference the component's type requires that the files leave unset or null.
void CheckRequired(const ComponentSpec& c, std::vector<std::string>& faults) {
  // Base types are walked too, so a derived component must also set what its bases require.
  for (const TypeInfo* type = c.type; type; type = type->base) {
    for (const auto& descriptor : type->fields) {
      // Descriptors that are not ContentFields have no JSON reader and no required flag, so they
      // are passed over.
      const auto* field = dynamic_cast<const ContentField*>(descriptor.get());
      if (!field || !field->required) continue;
      const FieldSpec* set = nullptr;
      for (const FieldSpec& f : c.fields) {
        if (f.name == field->name) set = &f;
      }
      // An explicit null counts as unset, so an override that clears a required reference is
      // refused as well.
      if (set && !set->value->is_null()) continue;
      // A null is reported where it is written; a field left out is reported at the path it would
      // have below the component.
      const std::string at =
          set ? *set->file + ": " + set->path.String()
              : (c.file ? *c.file : std::string("?")) + ": " + c.path.Key(field->name).String();
      faults.push_back(at + ": " + c.type->name + " cannot work without its " + field->name);
    }
  }
}

// Visits a node's components, then its children. The recursion is bounded because Fits limits how
// deep objects nest.
void CheckNode(const NodeSpec& node, LoaderContext& ctx, std::vector<std::string>& faults) {
  for (const ComponentSpec& c : node.components) {
    CheckRequired(c, faults);
    for (const FieldSpec& f : c.fields) {
      ctx.Begin(*f.file, f.path, faults, f.scope);
      if (f.field) {
        // With a null owner the field reads into a scratch value, so no component has to exist
        // yet.
        f.field->Read(nullptr, *f.value, ctx);
      } else {
        bool enabled = true;
        // Only the form of the value matters in this pass; the result is dropped.
        FieldCodec<bool>::Read(*f.value, enabled, ctx);
      }
    }
  }
  for (const auto& child : node.children) CheckNode(*child, ctx, faults);
}

/// Checks every field value and reference of an expanded tree.
void CheckTree(Library& library, const ExpandedTree& tree, std::vector<std::string>& faults) {
  LoaderContext ctx(library, nullptr);
  CheckNode(*tree.root, ctx, faults);
}

// Creates the object, its components and its children, and enters them in the map. No component
// field is set here, since a reference may point at an object further on in the tree.
SceneObject& BuildNode(const NodeSpec& draft, Scene& scene, Transform* parent, BuildMap& map) {
  SceneObject& object = scene.CreateObject(draft.name, parent);
  // Deactivated before anything is attached, so that nothing is notified early.
  if (!draft.active) object.SetActive(false);
  object.SetTag(draft.tag);
  object.SetLayer(draft.layer);
  Transform& transform = object.GetTransform();
  transform.SetLocalPosition(draft.position);
  transform.SetLocalRotation(draft.rotation);
  transform.SetLocalScale(draft.scale);
  map.objects[&draft] = &object;
  for (const ComponentSpec& c : draft.components) {
    // The factory is present: the Expander refuses component types without one.
    Component& component = object.AttachComponent(c.type->factory(), false);
    map.components[&c] = &component;
  }
  for (const auto& child : draft.children) BuildNode(*child, scene, &transform, map);
  return object;
}

// Follows the same walk and codecs as CheckNode, but with live owners and a filled map, so
// references land on real objects.
void ApplyFields(const NodeSpec& node, const BuildMap& map, LoaderContext& ctx,
                 std::vector<std::string>& faults) {
  for (const ComponentSpec& c : node.components) {
    Component* component = map.components.at(&c);
    for (const FieldSpec& f : c.fields) {
      ctx.Begin(*f.file, f.path, faults, f.scope);
      if (f.field) {
        // Passed on as a Component pointer, because the field turns the void pointer back into
        // that type. Passing a derived pointer here could give a wrong address.
        f.field->Read(static_cast<void*>(component), *f.value, ctx);
      } else {
        bool enabled = true;
        if (FieldCodec<bool>::Read(*f.value, enabled, ctx)) component->SetEnabled(enabled);
      }
    }
  }
  for (const auto& child : node.children) ApplyFields(*child, map, ctx, faults);
}

// One open array or object of the text being parsed. The stack of frames spells the JSON path of
// the current value.
struct ParseFrame {
  bool array = false;
  // Index of the current element; it starts at -1 so that the first element brings it to 0.
  long count = -1;
  std::string key;
  std::set<std::string> keys;
};

}  // namespace

std::string ShownPath(const fs::path& path) {
  return path.lexically_normal().generic_string();
}

}  // namespace duckrail::content

namespace duckrail {

std::shared_ptr<const Json> ParseContentJson(std::string_view text, const std::string& shown,
                                             std::vector<std::string>& faults) {
  // Well-formed files, nearly all of them, take the quick reader; the general parser below reads
  // the rest and words their faults.
  if (auto doc = std::make_shared<Json>(); content::ReadPlainJson(text, kMaxJsonDepth, *doc)) {
    return doc;
  }
  // nlohmann keeps the last of two equal keys; a repeated key is refused instead. Nesting is
  // cut off while parsing: every later pass over the document recurses through it.
  struct TooDeep {};
  std::vector<content::ParseFrame> frames;
  // Kept apart from faults and added only if the whole text parses, so a syntax fault is reported
  // without them.
  std::vector<std::string> repeated;
  auto callback = [&](int, Json::parse_event_t event, Json& parsed) {
    using E = Json::parse_event_t;
    switch (event) {
      case E::object_start:
      case E::array_start:
      case E::value:
        // An element counts when it begins. In [[1,2],3] the outer count is 0 throughout the inner
        // array and 1 at the 3.
        if (!frames.empty() && frames.back().array) ++frames.back().count;
        if (event != E::value) {
          // Tested before the push, so exactly kMaxJsonDepth levels are accepted, the same bound
          // that the quick reader keeps.
          if (frames.size() >= static_cast<std::size_t>(kMaxJsonDepth)) throw TooDeep{};
          frames.push_back(content::ParseFrame{event == E::array_start, -1, {}, {}});
        }
        break;
      case E::key: {
        // A key is reported only inside an object, so there is an open frame.
        content::ParseFrame& top = frames.back();
        top.key = parsed.get<std::string>();
        if (!top.keys.insert(top.key).second) {
          JsonPath at;
          for (const content::ParseFrame& f : frames) {
            // Every frame adds its current key or index. In {"a":[{},{"b":1,"b":2}]} the repeated
            // key is reported at /a/1/b.
            at = f.array ? at.Index(static_cast<std::size_t>(f.count)) : at.Key(f.key);
          }
          repeated.push_back(shown + ": " + at.String() + ": the key appears twice");
        }
        break;
      }
      case E::object_end:
      case E::array_end:
        frames.pop_back();
        break;
    }
    // Keeps every value in the document; the callback is there for its events alone.
    return true;
  };
  try {
    auto doc = std::make_shared<Json>(Json::parse(text, callback));
    if (!repeated.empty()) {
      faults.insert(faults.end(), repeated.begin(), repeated.end());
      return nullptr;
    }
    return doc;
  } catch (const TooDeep&) {
    faults.push_back(shown + ": values nest deeper than " + std::to_string(kMaxJsonDepth) +
                     " levels");
    return nullptr;
  } catch (const Json::exception& e) {
    std::string message = e.what();
    // Drops the library's bracketed exception name and number, with the space after it, and keeps
    // the readable text.
    if (const auto close = message.find("] ");
        message.rfind("[json.exception", 0) == 0 && close != std::string::npos) {
      message.erase(0, close + 2);
    }
    faults.push_back(shown + ": " + message);
    return nullptr;
  }
}

std::shared_ptr<const Json> ReadContentJson(const std::filesystem::path& path,
                                            const std::string& shown,
                                            std::vector<std::string>& faults) {
  // A named pipe would block the open; a folder or a device is no content file.
  if (std::string reason = NotAFileReason(path); !reason.empty() && reason != "does not exist") {
    // A missing file is let through to the open below, which reports it as unreadable.
    faults.push_back(shown + ": " + reason);
    return nullptr;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    faults.push_back(shown + ": the file cannot be read");
    return nullptr;
  }
  // Read in pieces up to the limit: the path may name a device or a pipe that never ends.
  std::string text;
  char buffer[64 * 1024];
  // The last piece is usually short and makes read fail, so gcount is asked too. A file of 100000
  // bytes gives 65536, then 34464 with a failed read, and the next try gives 0 and ends the loop.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    // Tested after each piece, so the text exceeds the limit by at most one buffer before the read
    // is given up.
    if (text.size() > kMaxContentFileBytes) {
      faults.push_back(shown + ": the file is larger than " +
                       std::to_string(kMaxContentFileBytes >> 20) + " MB");
      return nullptr;
    }
  }
  // The loop ends alike at the end of the file and on a read error. Without this test a file cut
  // short by an error would be parsed as if it were whole.
  if (in.bad()) {
    faults.push_back(shown + ": the file cannot be read");
    return nullptr;
  }
  return ParseContentJson(text, shown, faults);
}

}  // namespace duckrail

namespace duckrail::content {

Library::Library(fs::path contentDir) : dir_(std::move(contentDir)) {}

Library::~Library() = default;

// Builds the table from template names to files on first use. The flag is set before the walk, so
// later calls do not repeat it, even when the folder was missing.
void Library::Index() {
  if (indexed_) return;
  indexed_ = true;
  const fs::path folder = dir_ / "templates";
  std::error_code error;
  // A content folder without templates is no fault; the index stays empty.
  if (!fs::is_directory(folder, error)) return;
  std::vector<fs::path> files;
  // Entries that cannot be read (a link that loops or leads nowhere, a folder we may not
  // open) are reported and skipped; the walk goes on past them.
  const auto options = fs::directory_options::skip_permission_denied;
  for (auto it = fs::recursive_directory_iterator(folder, options, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // Separate from the walk's own error, which would end the loop: one bad entry must not hide
    // the files after it.
    std::error_code entryError;
    const bool regular = it->is_regular_file(entryError);
    if (entryError && it->path().extension() == ".json") {
      indexFaults_.push_back(ShownPath(it->path()) + ": cannot be read: " + entryError.message());
    } else if (regular && it->path().extension() == ".json") {
      files.push_back(it->path());
    }
  }
  if (error) {
    indexFaults_.push_back(ShownPath(folder) + ": cannot be read to the end: " + error.message());
  }
  // Directory order is unspecified, so sorting makes it repeatable which of two files with the
  // same name wins.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    // Subfolders are not part of the name. templates/birds/duck.json and templates/duck.json are
    // both "duck"; the first sorts earlier and takes the name, the second is reported.
    const std::string name = file.stem().string();
    auto [it, added] = index_.emplace(name, file);
    if (!added) {
      indexFaults_.push_back(ShownPath(file) + ": the template name \"" + name + "\" is taken by " +
                             ShownPath(it->second));
    }
  }
}

const std::map<std::string, fs::path, std::less<>>& Library::TemplateIndex() {
  Index();
  return index_;
}

const std::vector<std::string>& Library::IndexFaults() {
  Index();
  return indexFaults_;
}

// Asks the index alone, so it is true even for a template whose file turns out to be faulty.
bool Library::TemplateExists(std::string_view name) {
  Index();
  return index_.find(name) != index_.end();
}

// Gives null for a template with faults as well as for an unknown one; the reason is not passed
// on.
const Template* Library::Find(std::string_view name) {
  Status status = Status::Ok;
  std::string cycle;
  Template* found = LoadTemplate(name, status, cycle);
  return status == Status::Ok ? found : nullptr;
}

// Looks in the cache, then for a cycle, then in the index. A template that places others comes
// back here through Expander::Place, with loading_ as the stack of names under way. The cache owns
// the result, and cycle is filled only for Status::Cycle.
Template* Library::LoadTemplate(std::string_view name, Status& status, std::string& cycle) {
  // Faulty templates are cached too, so a bad file is read once however often it is placed.
  if (auto it = cache_.find(name); it != cache_.end()) {
    status = it->second->Ok() ? Status::Ok : Status::Faulty;
    return it->second.get();
  }
  if (auto it = std::find(loading_.begin(), loading_.end(), name); it != loading_.end()) {
    status = Status::Cycle;
    cycle.clear();
    // With a, b and c loading and b asked for again, the text is "b -> c -> b"; a only leads into
    // the cycle and is left out.
    for (; it != loading_.end(); ++it) cycle += *it + " -> ";
    cycle += std::string(name);
    return nullptr;
  }
  Index();
  auto file = index_.find(name);
  if (file == index_.end()) {
    status = Status::Unknown;
    return nullptr;
  }
  // Tested before the name is pushed, so at most kMaxTemplateNesting templates are under way at
  // once. Nothing is cached for this one, so it can still be loaded from a shallower place.
  if (loading_.size() >= kMaxTemplateNesting) {
    status = Status::TooDeep;
    return nullptr;
  }
  std::unique_ptr<Template> loaded(new Template(std::string(name), ShownPath(file->second)));
  // Must be matched by the pop_back below. A return in between would leave the name on the stack
  // and make the next use of the template look like a cycle.
  loading_.emplace_back(name);
  std::vector<std::string>& faults = loaded->faults_;
  loaded->doc_ = ReadContentJson(file->second, loaded->file_, faults);
  if (loaded->doc_) {
    auto tree = std::make_unique<ExpandedTree>();
    tree->docs.push_back(loaded->doc_);
    // Stands in as a parent, so that the template's root goes through the same Object call as
    // other nodes.
    NodeSpec holder;
    Expander expander(*this, *tree, loaded->file_, faults);
    expander.Object(*loaded->doc_, JsonPath(), holder, nullptr);
    // No child means the root itself was refused, and that fault is already in the list.
    if (holder.children.size() == 1) {
      // Only the pointer moves, so field scopes that point at the root node stay valid.
      tree->root = std::move(holder.children.front());
      tree->objects = expander.Objects();
      tree->height = expander.Height();
      // A root without a name of its own takes the template's name, even if it places another
      // template that brought a name along.
      if (!loaded->doc_->contains("name")) tree->root->name = loaded->name_;
      // Covers the placed parts again, because overrides may have changed values in them since
      // their own check.
      CheckTree(*this, *tree, faults);
      // A tree with faults is dropped, so an expanded tree is kept only for a template that can be
      // placed.
      if (faults.empty()) loaded->tree_ = std::move(tree);
    }
    loaded->cause_ = expander.FirstCause();
  }
  // A cause from a nested template takes precedence; otherwise this file's first fault is its
  // cause.
  if (loaded->cause_.empty() && !faults.empty()) loaded->cause_ = faults.front();
  loading_.pop_back();
  Template* result = loaded.get();
  // Moving the unique_ptr leaves the Template where it is, so result stays valid.
  cache_.emplace(std::string(name), std::move(loaded));
  status = result->Ok() ? Status::Ok : Status::Faulty;
  return result;
}

std::unique_ptr<ExpandedTree> Library::LoadScene(const fs::path& file,
                                                 std::vector<std::string>& faults,
                                                 std::shared_ptr<const Json>* docOut) {
  const std::string shown = ShownPath(file);
  std::shared_ptr<const Json> doc = ReadContentJson(file, shown, faults);
  // Handed out before expansion, so the caller gets the document even if the scene has faults; it
  // is null when the file could not be read or parsed.
  if (docOut) *docOut = doc;
  if (!doc) return nullptr;
  return ExpandScene(doc, shown, faults);
}

std::unique_ptr<ExpandedTree> Library::ExpandScene(const std::shared_ptr<const Json>& doc,
                                                   const std::string& shown,
                                                   std::vector<std::string>& faults) {
  // The caller's list may already hold faults; only those added by this call make it return null.
  const std::size_t before = faults.size();
  auto tree = std::make_unique<ExpandedTree>();
  tree->docs.push_back(doc);
  tree->root = std::make_unique<NodeSpec>();
  // This node stands above the scene's objects and is not one itself. Reference paths in the scene
  // file start at it, and the mark keeps it from being built or chosen as a target.
  tree->root->sceneRoot = true;
  tree->root->name.clear();
  tree->root->file = std::make_shared<const std::string>(shown);
  if (!doc->is_object()) {
    faults.push_back(shown + ": /: expected an object {\"objects\": [...]}");
    return nullptr;
  }
  Expander expander(*this, *tree, shown, faults);
  const JsonPath objects = JsonPath().Key("objects");
  // A document without "objects" passes as an empty scene.
  for (auto it = doc->begin(); it != doc->end(); ++it) {
    if (it.key() != "objects") {
      faults.push_back(shown + ": " + JsonPath().Key(it.key()).String() + ": unknown scene key");
    } else if (!it.value().is_array()) {
      faults.push_back(shown + ": /objects: expected an array of objects");
    } else {
      for (std::size_t i = 0; i < it.value().size(); ++i) {
        expander.Object(it.value()[i], objects.Index(i), *tree->root, tree->root.get());
      }
    }
  }
  // Runs even after faults in expansion, so one load reports bad keys and bad field values
  // together.
  CheckTree(*this, *tree, faults);
  if (faults.size() != before) return nullptr;
  return tree;
}

// Works in three rounds over the roots: create the objects, apply their fields, run their
// creation. The tree must have passed its check, since the drafts are taken as they are. Returns
// the root objects in file order.
std::vector<SceneObject*> BuildTree(const ExpandedTree& tree, Scene& scene, Transform* parent,
                                    const glm::vec3* position, const glm::quat* rotation) {
  BuildMap map;
  std::vector<const NodeSpec*> roots;
  if (tree.root->sceneRoot) {
    for (const auto& child : tree.root->children) roots.push_back(child.get());
  } else {
    roots.push_back(tree.root.get());
  }
  std::vector<SceneObject*> built;
  for (const NodeSpec* root : roots) built.push_back(&BuildNode(*root, scene, parent, map));
  // Applies to the first root only, and only when both are given; it comes after BuildNode, so it
  // replaces the placement from the file.
  if (!built.empty() && position && rotation) {
    built.front()->GetTransform().SetPositionAndRotation(*position, *rotation);
  }
  // Every object exists now, so references resolve whatever order the fields come in.
  std::vector<std::string> faults;
  LoaderContext ctx(RunLibrary(), &map);
  for (const NodeSpec* root : roots) ApplyFields(*root, map, ctx, faults);
  // Faults at this stage are logged and do not undo the objects already made.
  for (const std::string& fault : faults) Log::Error(fault);
  // Running the creation of one root may destroy another, so each is held by a Ref and looked up
  // again when its turn comes.
  std::vector<Ref<SceneObject>> refs(built.begin(), built.end());
  for (const Ref<SceneObject>& root : refs) {
    if (SceneObject* object = root.Get()) scene.RunCreation(*object);
  }
  return built;
}

}  // namespace duckrail::content

namespace duckrail {

namespace {

/// Reads fields into a loose component: values only, every reference left null.
class ReadingContext final : public FieldContext {
 public:
  explicit ReadingContext(std::vector<std::string>& faults) { Reset({}, JsonPath(), &faults); }
  // False although no scene is built, because the values are meant to be stored in the component.
  bool Checking() const override { return false; }
  // A loose component has no tree to search, so every reference is accepted unread.
  bool ResolveRef(const Json&, RefKind, ComponentTest, std::type_index, Object*& out) override {
    out = nullptr;
    return true;
  }
  bool TemplateExists(std::string_view) override { return true; }
};

// Gives the one draft of that name, since the Expander replaces repeated fields; null when the
// files do not set it.
const content::FieldSpec* FindField(const content::ComponentSpec& component,
                                    std::string_view name) {
  for (const content::FieldSpec& f : component.fields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

std::string Located(const std::shared_ptr<const std::string>& file, const std::string& path) {
  return (file ? *file : std::string("?")) + ": " + path;
}

// A JSON path's text joined to a sub-path ("/" + "/children" is "/children").
std::string Join(std::string path, std::string_view below) {
  if (below.empty()) return path;
  if (path == "/") path.clear();
  return path + std::string(below);
}

}  // namespace

// Needs a component that was found: the draft is used unchecked here and in the queries below,
// while ReadComponent accepts an empty one.
const std::string& ContentComponent::TypeName() const {
  return spec_->type->name;
}

bool ContentComponent::Has(std::string_view field) const {
  return FindField(*spec_, field) != nullptr;
}

// Null means the field is not set; a JSON null in the file comes back as a pointer to that value.
// The pointer leads into the tree's document.
const Json* ContentComponent::Value(std::string_view field) const {
  const content::FieldSpec* f = FindField(*spec_, field);
  return f ? f->value : nullptr;
}

// Only an explicit false disables. Other kinds of value count as enabled, since a type may
// register a field of that name for itself.
bool ContentComponent::Enabled() const {
  const Json* value = Value("enabled");
  return !value || !value->is_boolean() || value->get<bool>();
}

// A field that is set is located where its value was written, which may be an override in another
// file. An unset one gets the path it would have: field "size" with below "/1" ends in
// BoxCollider/size/1.
std::string ContentComponent::Where(std::string_view field, std::string_view below) const {
  if (const content::FieldSpec* f = field.empty() ? nullptr : FindField(*spec_, field)) {
    return *f->file + ": " + Join(f->path.String(), below);
  }
  std::string at = spec_->path.String();
  if (!field.empty()) at = Join(std::move(at), "/" + FieldContext::EscapeKey(field));
  return Located(spec_->file, Join(std::move(at), below));
}

// Follows a reference through the drafts, without live objects. The below text is a JSON pointer
// into the value, such as "/2" for the third element of an array.
ContentNode ContentComponent::Target(std::string_view field, std::string_view below) const {
  const content::FieldSpec* f = FindField(*spec_, field);
  if (!f) return {};
  const Json* value = f->value;
  if (!below.empty()) {
    // A malformed pointer, such as one without its leading slash, throws; it is treated as having
    // no target.
    try {
      const Json::json_pointer pointer{std::string(below)};
      if (!value->contains(pointer)) return {};
      value = &value->at(pointer);
    } catch (const Json::exception&) {
      return {};
    }
  }
  const Json* path = value;
  if (value->is_object()) {
    const auto it = value->find("path");
    path = it == value->end() ? nullptr : &*it;
  }
  if (!path || !path->is_string()) return {};
  // Starts from the field's own scope and refuses the scene root, as ResolveRef does, so both
  // agree on the object. A component named in the reference is not looked at.
  const content::NodeSpec* node = content::FindPath(f->scope, path->get_ref<const std::string&>());
  return node && !node->sceneRoot ? ContentNode::Of(node) : ContentNode();
}

std::unique_ptr<Component> ContentComponent::ReadComponent() const {
  if (!spec_ || !spec_->type->factory) return nullptr;
  std::unique_ptr<Component> component = spec_->type->factory();
  std::vector<std::string> faults;
  ReadingContext ctx(faults);
  for (const content::FieldSpec& f : spec_->fields) {
    // The built-in "enabled" switch has no field and is skipped, so ask Enabled() for it. Faults
    // are collected but not returned.
    if (f.field) f.field->Read(component.get(), *f.value, ctx);
  }
  return component;
}

const std::string& ContentNode::Name() const {
  return spec_->name;
}

const std::string& ContentNode::Tag() const {
  return spec_->tag;
}

int ContentNode::Layer() const {
  return spec_->layer;
}

bool ContentNode::Active() const {
  return spec_->active;
}

bool ContentNode::IsSceneRoot() const {
  return spec_->sceneRoot;
}

std::size_t ContentNode::ChildCount() const {
  return spec_->children.size();
}

// An index past the end gives an empty node.
ContentNode ContentNode::Child(std::size_t index) const {
  return index < spec_->children.size() ? ContentNode(spec_->children[index].get()) : ContentNode();
}

ContentNode ContentNode::LastChild() const {
  return spec_->children.empty() ? ContentNode() : ContentNode(spec_->children.back().get());
}

// Takes the first component of the type or of one derived from it. An unknown type name and a
// missing component both give an empty result.
ContentComponent ContentNode::Component(std::string_view type) const {
  const TypeInfo* wanted = TypeRegistry::Instance().Find(type);
  if (!wanted) return {};
  for (const content::ComponentSpec& c : spec_->components) {
    if (content::SameOrDerived(c.type, wanted)) return ContentComponent(&c);
  }
  return {};
}

ContentNode ContentNode::FindNamed(std::string_view name) const {
  // The node itself comes before its children, so the first match in depth-first order wins. The
  // scene root is passed over, even when an empty name is sought.
  if (!spec_->sceneRoot && spec_->name == name) return *this;
  for (const auto& child : spec_->children) {
    if (ContentNode found = ContentNode(child.get()).FindNamed(name)) return found;
  }
  return {};
}

bool ContentNode::AnyHas(std::string_view type) const {
  if (Has(type)) return true;
  for (const auto& child : spec_->children) {
    if (ContentNode(child.get()).AnyHas(type)) return true;
  }
  return false;
}

// Visits a parent before its children, the scene root included. The views of the children are
// temporaries, so a visitor that wants to keep one must copy it.
void ContentNode::Walk(const std::function<void(const ContentNode&)>& visit) const {
  visit(*this);
  for (const auto& child : spec_->children) ContentNode(child.get()).Walk(visit);
}

std::string ContentNode::Where(std::string_view below) const {
  return Located(spec_->file, Join(spec_->path.String(), below));
}

}  // namespace duckrail
