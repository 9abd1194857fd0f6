// The 32 object layers, their names, and masks of layers for physics queries.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace duckrail {

/// A set of layers, one bit per layer.
struct LayerMask {
  std::uint32_t value = 0xFFFFFFFFu;

  static constexpr LayerMask All() { return {0xFFFFFFFFu}; }
  static constexpr LayerMask None() { return {0u}; }
  static constexpr LayerMask Of(int layer) { return {1u << static_cast<unsigned>(layer)}; }
  constexpr bool Contains(int layer) const {
    return layer >= 0 && layer < 32 && (value & (1u << static_cast<unsigned>(layer))) != 0;
  }
  friend constexpr bool operator==(LayerMask, LayerMask) = default;
};

/// Layer names (index 0-31), set from the content settings at start-up.
class Layers {
 public:
  /// The layer with this name, or -1.
  static int NameToLayer(std::string_view name);
  /// The name of a layer ("" when unnamed or out of range).
  static std::string LayerToName(int layer);
  /// Names a layer; false when out of range.
  static bool SetName(int layer, std::string name);
  /// A mask of the named layers; unknown names are skipped.
  template <typename... Names>
  static LayerMask GetMask(Names... names) {
    LayerMask mask = LayerMask::None();
    for (std::string_view n : {std::string_view(names)...}) {
      const int layer = NameToLayer(n);
      if (layer >= 0) mask.value |= 1u << static_cast<unsigned>(layer);
    }
    return mask;
  }
};

}  // namespace duckrail
