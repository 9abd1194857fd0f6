// Registration of component types for scene and template files, delayed calls and UI bindings.
//
//   ComponentType<BoxCollider>("BoxCollider")
//       .Field("size", &BoxCollider::size)
//       .Property("radius", &Sphere::Radius, &Sphere::SetRadius)
//       .Method("OnAim", &SimpleGun::OnAim)
//       .RoutineMethod("Fall", &Boss::Fall);
//   ComponentType<Derived>("Derived").Base<BaseType>();   // inherits fields and methods
//
// Registering a type again extends its entry (a field of the same name is replaced), so
// registration functions may run more than once. Every component has the field "enabled".
// Field types are read by FieldCodec<M> (engine/content/fields.h).
// Include this header from .cpp files only: it brings in nlohmann/json.
#pragma once

#include <string>
#include <type_traits>
#include <utility>

#include "engine/content/fields.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/type_registry.h"

namespace duckrail {

/// Fluent registration of component type T: its name, fields, methods and routines.
template <typename T>
class ComponentType {
 public:
  /// Registers T under `name` (or extends the existing entry).
  explicit ComponentType(std::string name)
      : builder_(TypeRegistry::Instance().Register<T>(std::move(name))) {
    static_assert(std::is_base_of_v<Component, T>, "component types derive from Component");
  }

  /// A data member read from the file by FieldCodec<M>.
  template <typename C, typename M>
  ComponentType& Field(std::string name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>, "the member must belong to T or its base");
    auto cast = [](void* p) {
      return static_cast<C*>(static_cast<T*>(static_cast<Component*>(p)));
    };
    Put(std::make_unique<detail::MemberField<C, M, decltype(cast)>>(std::move(name), member, cast));
    return *this;
  }

  /// A data member whose values must lie within `limits`.
  template <typename C, typename M>
  ComponentType& Field(std::string name, M C::*member, FieldLimits limits) {
    static_assert(std::is_base_of_v<C, T>, "the member must belong to T or its base");
    auto cast = [](void* p) {
      return static_cast<C*>(static_cast<T*>(static_cast<Component*>(p)));
    };
    Put(std::make_unique<detail::MemberField<C, M, decltype(cast)>>(std::move(name), member, cast,
                                                                    limits));
    return *this;
  }

  /// A field set through a setter (when assignment must act); the getter gives its value.
  template <typename C, typename G, typename S>
  ComponentType& Property(std::string name, G (C::*getter)() const, void (C::*setter)(S)) {
    static_assert(std::is_base_of_v<C, T>, "the property must belong to T or its base");
    using V = std::decay_t<S>;
    auto cast = [](void* p) {
      return static_cast<C*>(static_cast<T*>(static_cast<Component*>(p)));
    };
    using Field = detail::PropertyField<C, V, decltype(getter), decltype(setter), decltype(cast)>;
    Put(std::make_unique<Field>(std::move(name), getter, setter, cast));
    return *this;
  }

  /// Marks the field registered last as one the files must set (a reference the component
  /// cannot work without): the loader refuses an object that leaves it unset or null.
  ComponentType& Required() {
    if (last_) last_->required = true;
    return *this;
  }
  /// A parameterless method callable by name (delayed calls, button bindings).
  template <typename C>
  ComponentType& Method(const std::string& name, void (C::*method)()) {
    static_assert(std::is_base_of_v<C, T>, "the method must belong to T or its base");
    builder_.Info().methods[name] = [method](Component& c) { (static_cast<T&>(c).*method)(); };
    builder_.Info().memberNames[KeyOfMember(method)] = name;
    return *this;
  }

  /// A parameterless routine startable by name.
  template <typename C>
  ComponentType& RoutineMethod(const std::string& name, Routine (C::*routine)()) {
    static_assert(std::is_base_of_v<C, T>, "the routine must belong to T or its base");
    builder_.Info().routines[name] = [routine](Component& c) {
      return (static_cast<T&>(c).*routine)();
    };
    builder_.Info().memberNames[KeyOfMember(routine)] = name;
    return *this;
  }

  /// Inherits the fields and methods registered for B (register B first).
  template <typename B>
  ComponentType& Base() {
    static_assert(std::is_base_of_v<B, T>, "B must be a base of T");
    builder_.template Base<B>();
    return *this;
  }

  /// The registry entry.
  TypeInfo& Info() { return builder_.Info(); }

 private:
  void Put(std::unique_ptr<ContentField> field) {
    last_ = field.get();
    auto& fields = builder_.Info().fields;
    for (auto& f : fields) {
      if (f->name == field->name) {
        f = std::move(field);
        return;
      }
    }
    fields.push_back(std::move(field));
  }

  TypeBuilder<T> builder_;
  ContentField* last_ = nullptr;
};

/// The content field `name` of a registered type or its bases, or null.
const ContentField* FindContentField(const TypeInfo& type, std::string_view name);

}  // namespace duckrail
