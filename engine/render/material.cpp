/*
 * Stores colours by property name for materials and override blocks, and keeps a library of named
 * materials in the current RunState. Materials are handed out as shared pointers, so a colour set
 * through one holder is seen by the others.
 */
#include "engine/render/material.h"

#include "engine/core/run_state.h"

namespace duckrail {
namespace {

// The run's named materials.
struct MaterialLibrary {
  // The transparent comparison std::less<> lets a string_view be looked up without building a
  // string.
  std::map<std::string, std::shared_ptr<Material>, std::less<>> materials;
};

std::map<std::string, std::shared_ptr<Material>, std::less<>>& Library() {
  return RunState::Current().Get<MaterialLibrary>().materials;
}

}  // namespace

Material::Material() : Material(glm::vec4(1.0f)) {}

Material::Material(const glm::vec4& color, std::string materialName)
    : name(std::move(materialName)) {
  // Both standard properties are set from the start, so HasColor is true for them, and black
  // emission adds no light.
  colors_[std::string(kColorProperty)] = color;
  colors_[std::string(kEmissionProperty)] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
}

void Material::SetColor(std::string_view property, const glm::vec4& color) {
  auto it = colors_.find(property);
  if (it != colors_.end()) {
    // An existing entry is overwritten in place; a string is built only for a new name.
    it->second = color;
  } else {
    colors_.emplace(std::string(property), color);
  }
}

glm::vec4 Material::GetColor(std::string_view property) const {
  auto it = colors_.find(property);
  return it == colors_.end() ? glm::vec4(0.0f) : it->second;
}

bool Material::HasColor(std::string_view property) const {
  return colors_.find(property) != colors_.end();
}

std::shared_ptr<Material> MakeMaterial(const glm::vec4& color, std::string name) {
  return std::make_shared<Material>(color, std::move(name));
}

void MaterialPropertyBlock::SetColor(std::string_view property, const glm::vec4& color) {
  auto it = colors_.find(property);
  if (it != colors_.end()) {
    it->second = color;
  } else {
    colors_.emplace(std::string(property), color);
  }
}

glm::vec4 MaterialPropertyBlock::GetColor(std::string_view property) const {
  auto it = colors_.find(property);
  return it == colors_.end() ? glm::vec4(0.0f) : it->second;
}

bool MaterialPropertyBlock::HasColor(std::string_view property) const {
  return colors_.find(property) != colors_.end();
}

std::shared_ptr<Material> Materials::Define(const std::string& name, const Material& material) {
  // The library keeps a copy, so later changes to the caller's material do not reach it.
  auto shared = std::make_shared<Material>(material);
  shared->name = name;
  // Redefining a name swaps the pointer only: whoever holds the earlier material keeps it
  // unchanged until calling Find again.
  Library()[name] = shared;
  return shared;
}

std::shared_ptr<Material> Materials::Find(std::string_view name) {
  auto it = Library().find(name);
  return it == Library().end() ? nullptr : it->second;
}

void Materials::Clear() {
  Library().clear();
}

}  // namespace duckrail
