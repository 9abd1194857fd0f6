/*
 * Keeps one heap-allocated TypeInfo per registered component type and finds it by C++ type or by
 * name. Registration goes through Entry, whose result the builders then fill in. Lookups of
 * methods, routines, fields and member names start at the given type and climb its base chain, so
 * a derived type's entry hides a base entry with the same key, and a miss on the whole chain gives
 * null.
 */
#include "engine/core/type_registry.h"

#include "engine/core/component.h"

namespace duckrail {

const MethodFn* TypeInfo::FindMethod(std::string_view method) const {
  for (const TypeInfo* t = this; t; t = t->base) {
    if (auto it = t->methods.find(method); it != t->methods.end()) return &it->second;
  }
  return nullptr;
}

const RoutineFn* TypeInfo::FindRoutine(std::string_view routine) const {
  for (const TypeInfo* t = this; t; t = t->base) {
    if (auto it = t->routines.find(routine); it != t->routines.end()) return &it->second;
  }
  return nullptr;
}

const std::string* TypeInfo::FindMemberName(const MemberKey& member) const {
  for (const TypeInfo* t = this; t; t = t->base) {
    if (auto it = t->memberNames.find(member); it != t->memberNames.end()) return &it->second;
  }
  return nullptr;
}

const FieldDescriptor* TypeInfo::FindField(std::string_view field) const {
  for (const TypeInfo* t = this; t; t = t->base) {
    for (const auto& f : t->fields) {
      if (f->name == field) return f.get();
    }
  }
  return nullptr;
}

TypeRegistry& TypeRegistry::Instance() {
  static TypeRegistry registry;
  return registry;
}

TypeInfo& TypeRegistry::Entry(std::type_index type, std::string name) {
  auto it = byType_.find(type);
  // A type registered again keeps its first name; the new one is ignored.
  if (it != byType_.end()) return *it->second;
  auto info = std::make_unique<TypeInfo>();
  info->name = std::move(name);
  info->type = type;
  TypeInfo& ref = *info;
  // This pointer stays valid after the unique_ptr moves into byType_, because the TypeInfo itself
  // does not move.
  byName_[ref.name] = &ref;
  byType_.emplace(type, std::move(info));
  return ref;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
  std::vector<const TypeInfo*> out;
  for (const auto& [name, info] : byName_) out.push_back(info);
  return out;
}

}  // namespace duckrail
