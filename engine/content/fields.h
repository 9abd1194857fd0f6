// Field codecs: how a JSON value in a scene or template file becomes a C++ field value.
//
// Every field type has a `FieldCodec<T>` with one function:
//
//   static bool Read(const Json& json, T& out, FieldContext& ctx);
//
// It either stores the value in `out` and returns true, or reports a fault with
// `ctx.Fail("expected ...")` and returns false. Files are read twice: a checking pass
// (`ctx.Checking()`, reading into a scratch value, references checked against the file's tree
// but not resolved) and a build pass over the live objects. A codec must not touch the scene.
//
// Out of the box: bool, int, std::int64_t, float, double, std::string, glm::vec2/3/4 (vec4 also
// as "#rrggbb" / "#rrggbbaa"), glm::quat (Euler degrees [x, y, z]), enums named with
// DUCKRAIL_ENUM_NAMES, std::vector<X>, records registered with RecordType<R>, Ref<SceneObject>,
// Ref<Transform>, Ref<C> for component types, LayerMask. A module adds its own type with
//
//   template <> struct duckrail::FieldCodec<AnimationCurve> {
//     static bool Read(const Json& json, AnimationCurve& out, FieldContext& ctx);
//   };
//
// using ctx.ReadAt(...) for the parts (so faults carry the full JSON path).
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/core/layer_mask.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"

namespace duckrail {

/// The JSON document type of content files (keys keep their file order).
using Json = nlohmann::ordered_json;

/// What a reference field points at.
enum class RefKind { Object, Transform, Component };
/// Tells whether a component is of the type a reference field wants.
using ComponentTest = bool (*)(const Component&);

/// The ComponentTest for type C.
template <typename C>
bool IsComponentOf(const Component& c) {
  return dynamic_cast<const C*>(&c) != nullptr;
}

/// A JSON path ("/children/2/components/BoxCollider/size") as a chain of shared steps: a path
/// below another keeps a pointer to it, so a deep tree never copies its paths. Cheap to copy.
class JsonPath {
 public:
  /// The path of the document root.
  JsonPath() = default;
  /// The path of member `key` below this one.
  JsonPath Key(std::string_view key) const;
  /// The path of element `index` below this one.
  JsonPath Index(std::size_t index) const;
  /// The path as fault lines show it ("/" for the root); a very long segment is cut short.
  std::string String() const;

 private:
  struct Step {
    std::shared_ptr<const Step> parent;
    std::string segment;
  };
  explicit JsonPath(std::shared_ptr<const Step> step) : step_(std::move(step)) {}
  std::shared_ptr<const Step> step_;
};

/// Where a value is being read: the file, the JSON path, the pass, and reference lookup.
class FieldContext {
 public:
  virtual ~FieldContext() = default;

  /// True in the checking pass: nothing is built and references resolve to null.
  virtual bool Checking() const = 0;
  /// Reports a fault at the current JSON path; always returns false.
  bool Fail(std::string_view message);
  /// The current JSON path ("/children/2/components/BoxCollider/size").
  std::string Path() const;
  /// The file being read, as shown in fault lines.
  const std::string& File() const { return file_; }

  /// Reads a member of the current value under the JSON key `key`.
  template <typename X>
  bool ReadAt(const Json& json, X& out, std::string_view key);
  /// Reads an element of the current value at array index `index`.
  template <typename X>
  bool ReadAt(const Json& json, X& out, std::size_t index);

  /// Resolves a reference value (a path string or {"path", "component"}); false after a fault.
  /// `out` is the target (null while checking); for RefKind::Component, `test` tells the
  /// wanted component type `type` from others.
  virtual bool ResolveRef(const Json& json, RefKind kind, ComponentTest test, std::type_index type,
                          Object*& out) = 0;
  /// True when a template of this name exists.
  virtual bool TemplateExists(std::string_view name) = 0;

  /// Escapes a key for a JSON path segment.
  static std::string EscapeKey(std::string_view key);

  /// Enters a path segment for as long as it lives.
  class Segment {
   public:
    Segment(FieldContext& ctx, std::string_view key) : ctx_(ctx) {
      ctx_.segments_.push_back(EscapeKey(key));
    }
    Segment(FieldContext& ctx, std::size_t index) : ctx_(ctx) {
      ctx_.segments_.push_back(std::to_string(index));
    }
    ~Segment() { ctx_.segments_.pop_back(); }
    Segment(const Segment&) = delete;
    Segment& operator=(const Segment&) = delete;

   private:
    FieldContext& ctx_;
  };

 protected:
  /// Sets where faults go and the path the current value sits at.
  void Reset(std::string_view file, JsonPath basePath, std::vector<std::string>* faults) {
    file_.assign(file);  // into the storage of the last file: no allocation per field
    basePath_ = std::move(basePath);
    segments_.clear();
    faults_ = faults;
  }

 private:
  std::string file_;
  JsonPath basePath_;
  std::vector<std::string> segments_;
  std::vector<std::string>* faults_ = nullptr;
};

/// Reads a JSON object into a registered record; `out` is filled in the checking pass too (it
/// may be a scratch value then), so that a caller can check the values it read.
bool ReadRecord(std::type_index type, void* out, const Json& json, FieldContext& ctx);

/// The reader of one field type; specialise it for a type of your own (see the top of file).
/// Unspecialised, it reads a record registered with RecordType<T>: a JSON object of fields.
template <typename T, typename Enable = void>
struct FieldCodec {
  static bool Read(const Json& json, T& out, FieldContext& ctx) {
    static_assert(std::is_class_v<T>, "no FieldCodec for this field type");
    return ReadRecord(std::type_index(typeid(T)), &out, json, ctx);
  }
};

/// A field in a component's or record's field table.
struct ContentField : FieldDescriptor {
  /// True for a reference the component cannot work without, or a member every object of a
  /// record must have: the files must set it.
  bool required = false;
  /// Reads `json` into the field of `owner` (the Component*, or the record for record
  /// fields); with owner null it only checks the value.
  virtual bool Read(void* owner, const Json& json, FieldContext& ctx) const = 0;
};

/// A plain struct's field table, for nested records in content files.
struct RecordInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::vector<std::unique_ptr<ContentField>> fields;
  const ContentField* FindField(std::string_view field) const;
};

/// The tables of every registered record type.
class RecordRegistry {
 public:
  static RecordRegistry& Instance();
  /// Entry for `type`, created if absent.
  RecordInfo& Entry(std::type_index type, std::string name);
  const RecordInfo* Find(std::type_index type) const;

 private:
  std::vector<std::unique_ptr<RecordInfo>> records_;
};

/// Limits of a field's value that the game can live with, checked wherever the field is read
/// (so `--validate` and the loader refuse the same files): every number it holds (a number, each
/// component of a vector, each element of an array) lies within [min, max], and an array holds
/// at most maxCount elements.
struct FieldLimits {
  double min = -std::numeric_limits<double>::max();
  double max = std::numeric_limits<double>::max();
  std::size_t maxCount = std::numeric_limits<std::size_t>::max();
};

/// Numbers within [min, max] (and arrays of at most maxCount of them).
inline FieldLimits Range(double min, double max,
                         std::size_t maxCount = std::numeric_limits<std::size_t>::max()) {
  return FieldLimits{min, max, maxCount};
}
/// Arrays of at most maxCount elements.
inline FieldLimits MaxCount(std::size_t maxCount) {
  FieldLimits limits;
  limits.maxCount = maxCount;
  return limits;
}

namespace detail {

/// Reports a number outside `limits`; false then.
bool CheckNumber(double value, const FieldLimits& limits, FieldContext& ctx);

/// glm's float vectors.
template <typename M>
concept FloatVector = requires(const M& v) {
  typename M::value_type;
  v.length();
}
&&std::is_floating_point_v<typename M::value_type>;

template <typename M>
bool CheckLimits(const M& value, const FieldLimits& limits, FieldContext& ctx) {
  if constexpr (std::is_arithmetic_v<M> && !std::is_same_v<M, bool>) {
    return CheckNumber(static_cast<double>(value), limits, ctx);
  } else if constexpr (FloatVector<M>) {
    bool ok = true;
    for (int i = 0; i < value.length(); ++i) {
      FieldContext::Segment segment(ctx, static_cast<std::size_t>(i));
      ok = CheckNumber(value[i], limits, ctx) && ok;
    }
    return ok;
  } else {
    (void)value;
    (void)limits;
    (void)ctx;
    return true;
  }
}

template <typename X>
bool CheckLimits(const std::vector<X>& values, const FieldLimits& limits, FieldContext& ctx) {
  if (values.size() > limits.maxCount) {
    return ctx.Fail("holds more than " + std::to_string(limits.maxCount) + " values");
  }
  bool ok = true;
  for (std::size_t i = 0; i < values.size(); ++i) {
    FieldContext::Segment segment(ctx, i);
    ok = CheckLimits(values[i], limits, ctx) && ok;
  }
  return ok;
}

/// A data member field of an owner type O (a component or record).
template <typename O, typename M, typename Cast>
struct MemberField final : ContentField {
  M O::*member;
  Cast cast;
  std::optional<FieldLimits> limits;
  MemberField(std::string n, M O::*m, Cast c, std::optional<FieldLimits> l = std::nullopt)
      : member(m), cast(c), limits(l) {
    name = std::move(n);
  }
  bool Read(void* owner, const Json& json, FieldContext& ctx) const override {
    if (!owner || limits) {
      M scratch{};
      if (!FieldCodec<M>::Read(json, scratch, ctx)) return false;
      if (limits && !CheckLimits(scratch, *limits, ctx)) return false;
      if (owner) cast(owner)->*member = std::move(scratch);
      return true;
    }
    return FieldCodec<M>::Read(json, cast(owner)->*member, ctx);
  }
};

/// A getter/setter pair field of an owner type O.
template <typename O, typename V, typename Get, typename Set, typename Cast>
struct PropertyField final : ContentField {
  Get get;
  Set set;
  Cast cast;
  PropertyField(std::string n, Get g, Set s, Cast c) : get(g), set(s), cast(c) {
    name = std::move(n);
  }
  bool Read(void* owner, const Json& json, FieldContext& ctx) const override {
    if (!owner) {
      V scratch{};
      return FieldCodec<V>::Read(json, scratch, ctx);
    }
    O* o = cast(owner);
    V value = (o->*get)();
    if (!FieldCodec<V>::Read(json, value, ctx)) return false;
    (o->*set)(std::move(value));
    return true;
  }
};

/// Adds or replaces the field called `field->name` in a field list.
template <typename F>
void PutField(std::vector<std::unique_ptr<F>>& fields, std::unique_ptr<F> field) {
  for (auto& f : fields) {
    if (f->name == field->name) {
      f = std::move(field);
      return;
    }
  }
  fields.push_back(std::move(field));
}

template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires {
  DuckrailEnumNames(static_cast<E*>(nullptr));
};

}  // namespace detail

/// Fluent registration of a record type's fields: RecordType<R>("DuckEntry").Field("n", &R::n).
template <typename R>
class RecordType {
 public:
  explicit RecordType(std::string name)
      : info_(&RecordRegistry::Instance().Entry(std::type_index(typeid(R)), std::move(name))) {}

  /// A data member read by FieldCodec<M>.
  template <typename C, typename M>
  RecordType& Field(std::string name, M C::*member) {
    static_assert(std::is_base_of_v<C, R>, "the member must belong to the record or its base");
    auto cast = [](void* p) { return static_cast<C*>(static_cast<R*>(p)); };
    detail::PutField<ContentField>(
        info_->fields,
        std::make_unique<detail::MemberField<C, M, decltype(cast)>>(std::move(name), member, cast));
    return *this;
  }

  /// A data member every object of this record must set ("missing \"time\"" otherwise).
  template <typename C, typename M>
  RecordType& Required(const std::string& name, M C::*member) {
    Field(name, member);
    for (auto& field : info_->fields) {
      if (field->name == name) field->required = true;
    }
    return *this;
  }

 private:
  RecordInfo* info_;
};

// ---- codecs -----------------------------------------------------------------------------

template <>
struct FieldCodec<bool> {
  static bool Read(const Json& json, bool& out, FieldContext& ctx);
};
template <>
struct FieldCodec<int> {
  static bool Read(const Json& json, int& out, FieldContext& ctx);
};
template <>
struct FieldCodec<std::int64_t> {
  static bool Read(const Json& json, std::int64_t& out, FieldContext& ctx);
};
template <>
struct FieldCodec<float> {
  static bool Read(const Json& json, float& out, FieldContext& ctx);
};
template <>
struct FieldCodec<double> {
  static bool Read(const Json& json, double& out, FieldContext& ctx);
};
template <>
struct FieldCodec<std::string> {
  static bool Read(const Json& json, std::string& out, FieldContext& ctx);
};
template <>
struct FieldCodec<glm::vec2> {
  static bool Read(const Json& json, glm::vec2& out, FieldContext& ctx);
};
template <>
struct FieldCodec<glm::vec3> {
  static bool Read(const Json& json, glm::vec3& out, FieldContext& ctx);
};
/// [r, g, b, a] or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<glm::vec4> {
  static bool Read(const Json& json, glm::vec4& out, FieldContext& ctx);
};
/// Euler degrees [x, y, z].
template <>
struct FieldCodec<glm::quat> {
  static bool Read(const Json& json, glm::quat& out, FieldContext& ctx);
};
/// A layer number, or an array of layer numbers / layer names.
template <>
struct FieldCodec<LayerMask> {
  static bool Read(const Json& json, LayerMask& out, FieldContext& ctx);
};

/// Reads a layer: a number 0-31 or a layer name.
bool ReadLayer(const Json& json, int& out, FieldContext& ctx);

/// Enums by name, after DUCKRAIL_ENUM_NAMES(Type, {{"Name", Type::Value}, ...}).
template <typename E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static bool Read(const Json& json, E& out, FieldContext& ctx) {
    static_assert(detail::NamedEnum<E>, "name the enum's values with DUCKRAIL_ENUM_NAMES");
    const auto& names = DuckrailEnumNames(static_cast<E*>(nullptr));
    if (json.is_string()) {
      const std::string& s = json.get_ref<const std::string&>();
      for (const auto& [name, value] : names) {
        if (name == s) {
          out = value;
          return true;
        }
      }
    }
    std::string message = "expected one of";
    bool first = true;
    for (const auto& [name, value] : names) {
      message += first ? " \"" : ", \"";
      message += name;
      message += '"';
      first = false;
    }
    return ctx.Fail(message);
  }
};

/// A JSON array of X.
template <typename X>
struct FieldCodec<std::vector<X>> {
  static bool Read(const Json& json, std::vector<X>& out, FieldContext& ctx) {
    if (!json.is_array()) return ctx.Fail("expected an array");
    std::vector<X> values;
    values.reserve(json.size());
    bool ok = true;
    for (std::size_t i = 0; i < json.size(); ++i) {
      X value{};
      ok = ctx.ReadAt(json[i], value, i) && ok;
      values.push_back(std::move(value));
    }
    if (ok) out = std::move(values);
    return ok;
  }
};

/// References: a path from the file root, or {"path": "...", "component": "TypeName"}; null.
template <typename T>
struct FieldCodec<Ref<T>> {
  static bool Read(const Json& json, Ref<T>& out, FieldContext& ctx) {
    Object* target = nullptr;
    if constexpr (std::is_same_v<T, SceneObject>) {
      if (!ctx.ResolveRef(json, RefKind::Object, nullptr, typeid(SceneObject), target))
        return false;
    } else if constexpr (std::is_same_v<T, Transform>) {
      if (!ctx.ResolveRef(json, RefKind::Transform, nullptr, typeid(Transform), target))
        return false;
    } else {
      static_assert(std::is_base_of_v<Component, T>, "references point at objects or components");
      if (!ctx.ResolveRef(json, RefKind::Component, &IsComponentOf<T>, typeid(T), target))
        return false;
    }
    if constexpr (std::is_same_v<T, SceneObject> || std::is_same_v<T, Transform>) {
      out = Ref<T>(static_cast<T*>(target));
    } else {
      out = Ref<T>(target ? dynamic_cast<T*>(static_cast<Component*>(target)) : nullptr);
    }
    return true;
  }
};

template <typename X>
bool FieldContext::ReadAt(const Json& json, X& out, std::string_view key) {
  Segment segment(*this, key);
  return FieldCodec<X>::Read(json, out, *this);
}

template <typename X>
bool FieldContext::ReadAt(const Json& json, X& out, std::size_t index) {
  Segment segment(*this, index);
  return FieldCodec<X>::Read(json, out, *this);
}

}  // namespace duckrail

/// Names an enum's values for content files; use at namespace scope in the enum's namespace:
/// DUCKRAIL_ENUM_NAMES(DuckType, {{"Normal", DuckType::Normal}, {"Water", DuckType::Water}})
#define DUCKRAIL_ENUM_NAMES(Type, ...)                                                             \
  [[maybe_unused]] inline const std::vector<std::pair<std::string_view, Type>>& DuckrailEnumNames( \
      Type*) {                                                                                     \
    static const std::vector<std::pair<std::string_view, Type>> names = __VA_ARGS__;               \
    return names;                                                                                  \
  }
