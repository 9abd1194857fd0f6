// Small readers of the content files' JSON shared by the game's content checks: a node's
// component, its children by number, colliders, animator states, objects by name.
#pragma once

#include <cstddef>
#include <string>

#include "engine/content/content.h"

namespace duckrail {

/// The node's component of this type (its fields), or null.
inline const Json* FindComponent(const Json& node, const char* type) {
  if (!node.is_object() || !node.contains("components") || !node["components"].is_object()) {
    return nullptr;
  }
  const Json& components = node["components"];
  return components.contains(type) ? &components[type] : nullptr;
}

/// True when the node itself carries a component of this type.
inline bool HasComponent(const Json& node, const char* type) {
  return FindComponent(node, type) != nullptr;
}

/// Child `index` of the node, or null.
inline const Json* Child(const Json& node, std::size_t index) {
  if (!node.is_object() || !node.contains("children") || !node["children"].is_array()) {
    return nullptr;
  }
  return index < node["children"].size() ? &node["children"][index] : nullptr;
}

/// True when the node carries a collider of any shape.
inline bool HasCollider(const Json& node) {
  for (const char* type : {"BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider"}) {
    if (HasComponent(node, type)) return true;
  }
  return false;
}

/// True when the animator's fields (or null) list a state of this name.
inline bool HasState(const Json* animator, const std::string& state) {
  if (!animator || !animator->contains("states") || !(*animator)["states"].is_array()) {
    return false;
  }
  for (const Json& s : (*animator)["states"]) {
    if (s.is_object() && s.contains("name") && s["name"] == state) return true;
  }
  return false;
}

/// The first object named `name` anywhere below the node (the node included), or null.
inline const Json* FindNamed(const Json& node, const std::string& name) {
  if (node.is_object()) {
    if (node.contains("name") && node["name"] == name) return &node;
    for (const auto& [key, value] : node.items()) {
      if (const Json* found = FindNamed(value, name)) return found;
    }
  } else if (node.is_array()) {
    for (const Json& value : node) {
      if (const Json* found = FindNamed(value, name)) return found;
    }
  }
  return nullptr;
}

}  // namespace duckrail
