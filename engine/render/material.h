// Materials: named colour properties ("_Color" is the surface colour) shared by renderers,
// and per-renderer property blocks that override them without touching the material.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

namespace duckrail {

/// The surface colour property every material has.
inline constexpr std::string_view kColorProperty = "_Color";
/// A colour added on top of the lit surface (black by default).
inline constexpr std::string_view kEmissionProperty = "_EmissionColor";

/// The look of a surface: colour properties by name, and whether light affects it.
class Material {
 public:
  /// A white lit material.
  Material();
  /// A lit material of this colour.
  explicit Material(const glm::vec4& color, std::string name = {});

  /// Sets a colour property (creating it when new).
  void SetColor(std::string_view property, const glm::vec4& color);
  /// A colour property; (0, 0, 0, 0) when the material has no such property.
  glm::vec4 GetColor(std::string_view property) const;
  /// True when the material has this colour property.
  bool HasColor(std::string_view property) const;
  /// The "_Color" property.
  glm::vec4 Color() const { return GetColor(kColorProperty); }
  /// Sets the "_Color" property.
  void SetColor(const glm::vec4& color) { SetColor(kColorProperty, color); }

  /// The material's name (for logs and the material library).
  std::string name;
  /// Drawn in its colour alone, without light, shadow or ambient.
  bool unlit = false;

 private:
  std::map<std::string, glm::vec4, std::less<>> colors_;
};

/// Makes a material shared by whoever holds the pointer.
std::shared_ptr<Material> MakeMaterial(const glm::vec4& color, std::string name = {});

/// Colour overrides for one renderer; a property set here wins over the material's.
class MaterialPropertyBlock {
 public:
  /// Sets an override.
  void SetColor(std::string_view property, const glm::vec4& color);
  /// An override; (0, 0, 0, 0) when unset.
  glm::vec4 GetColor(std::string_view property) const;
  /// True when this property is overridden.
  bool HasColor(std::string_view property) const;
  /// Removes every override.
  void Clear() { colors_.clear(); }
  bool IsEmpty() const { return colors_.empty(); }

 private:
  std::map<std::string, glm::vec4, std::less<>> colors_;
};

/// Named shared materials, so scenes and templates can share one palette.
class Materials {
 public:
  /// Defines (or replaces) the material `name`; returns it.
  static std::shared_ptr<Material> Define(const std::string& name, const Material& material);
  /// The material with this name, or null.
  static std::shared_ptr<Material> Find(std::string_view name);
  /// Forgets every named material (tests).
  static void Clear();
};

}  // namespace duckrail
