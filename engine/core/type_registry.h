// Registered component types: their names, factories, and the methods and routines that can
// be called by name (delayed calls, UI button bindings, routines started by name).
// The content module adds each type's field table.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace duckrail {

class Component;

/// A field of a registered type; the content module defines what reads it.
struct FieldDescriptor {
  virtual ~FieldDescriptor() = default;
  std::string name;
};

using MethodFn = std::function<void(Component&)>;
using RoutineFn = std::function<Routine(Component&)>;

/// The bytes of a member-function pointer: what maps a registered method or routine back to its
/// name when code names it by pointer.
using MemberKey = std::string;

template <typename M>
MemberKey KeyOfMember(M member) {
  static_assert(std::is_member_function_pointer_v<M>);
  return MemberKey(reinterpret_cast<const char*>(&member), sizeof member);
}

/// What the engine knows of one component type.
struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  /// Makes a fresh component with default field values (null for abstract types).
  std::function<std::unique_ptr<Component>()> factory;
  std::map<std::string, MethodFn, std::less<>> methods;
  std::map<std::string, RoutineFn, std::less<>> routines;
  /// The registered name of each method and routine by its member pointer.
  std::map<MemberKey, std::string, std::less<>> memberNames;
  std::vector<std::unique_ptr<FieldDescriptor>> fields;
  /// The registered base type's info (fields and methods are inherited), or null.
  const TypeInfo* base = nullptr;

  const MethodFn* FindMethod(std::string_view method) const;
  const RoutineFn* FindRoutine(std::string_view routine) const;
  /// The name a method or routine was registered under, here or in a base; null if it was not.
  const std::string* FindMemberName(const MemberKey& member) const;
  const FieldDescriptor* FindField(std::string_view field) const;
};

template <typename T>
class TypeBuilder;

/// The process-wide table of component types.
class TypeRegistry {
 public:
  static TypeRegistry& Instance();

  /// Registers T under `name` (again: returns the existing entry to extend).
  template <typename T>
  TypeBuilder<T> Register(std::string name);

  const TypeInfo* Find(std::type_index type) const;
  const TypeInfo* Find(std::string_view name) const;
  std::vector<const TypeInfo*> All() const;

  /// Entry for `type`, created if absent (used by the builders).
  TypeInfo& Entry(std::type_index type, std::string name);

 private:
  std::map<std::type_index, std::unique_ptr<TypeInfo>> byType_;
  std::map<std::string, TypeInfo*, std::less<>> byName_;
};

/// Fluent registration of one type's methods and routines.
template <typename T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(&info) {}

  /// A parameterless method callable by name.
  TypeBuilder& Method(const std::string& name, void (T::*method)()) {
    info_->methods[name] = [method](Component& c) { (static_cast<T&>(c).*method)(); };
    info_->memberNames[KeyOfMember(method)] = name;
    return *this;
  }
  /// A parameterless routine startable by name.
  TypeBuilder& RoutineMethod(const std::string& name, Routine (T::*routine)()) {
    info_->routines[name] = [routine](Component& c) { return (static_cast<T&>(c).*routine)(); };
    info_->memberNames[KeyOfMember(routine)] = name;
    return *this;
  }
  /// Inherits the fields and methods registered for the base type B.
  template <typename B>
  TypeBuilder& Base() {
    info_->base = TypeRegistry::Instance().Find(std::type_index(typeid(B)));
    return *this;
  }
  TypeInfo& Info() { return *info_; }

 private:
  TypeInfo* info_;
};

template <typename T>
TypeBuilder<T> TypeRegistry::Register(std::string name) {
  TypeInfo& info = Entry(std::type_index(typeid(T)), std::move(name));
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
    info.factory = [] { return std::unique_ptr<Component>(Component::Make<T>()); };
  }
  return TypeBuilder<T>(info);
}

}  // namespace duckrail
