// Colour gradients: colour keys and alpha keys over [0, 1], evaluated to an RGBA colour.
//
// Blend mode mixes linearly between the neighbouring keys; Fixed mode takes the first key at
// or after the time (steps). Colour and alpha are looked up separately; outside the keys each
// keeps its end value. No colour keys read as white, no alpha keys as opaque.
//
// In content files: {"colorKeys": [{"time": 0, "color": "#ff8800"}, ...], "alphaKeys":
// [{"time": 0, "alpha": 1}, ...], "mode": "Blend"}, or the short form [[time, colour], ...]
// whose colours (with alpha: "#rrggbbaa" or [r, g, b, a]) give both key lists. Keys go in time
// order.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/content/codec_fwd.h"

namespace duckrail {

/// A colour key of a gradient.
struct GradientColorKey {
  glm::vec3 color{1.0f};
  float time = 0.0f;
  friend bool operator==(const GradientColorKey&, const GradientColorKey&) = default;
};

/// An alpha key of a gradient.
struct GradientAlphaKey {
  float alpha = 1.0f;
  float time = 0.0f;
  friend bool operator==(const GradientAlphaKey&, const GradientAlphaKey&) = default;
};

/// How a gradient fills the time between keys.
enum class GradientMode { Blend, Fixed };

/// An RGBA colour over [0, 1] from colour and alpha keys; a plain value type.
class Gradient {
 public:
  /// Opaque white throughout.
  Gradient() = default;
  /// A gradient with these keys (each list put in time order).
  Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys,
           GradientMode mode = GradientMode::Blend);
  /// From `start` at 0 to `end` at 1, alpha included.
  static Gradient TwoColor(const glm::vec4& start, const glm::vec4& end);

  /// The colour at `time`.
  glm::vec4 Evaluate(float time) const;

  /// The colour keys in time order.
  const std::vector<GradientColorKey>& ColorKeys() const { return colorKeys_; }
  /// The alpha keys in time order.
  const std::vector<GradientAlphaKey>& AlphaKeys() const { return alphaKeys_; }
  /// Replaces both key lists (each put in time order).
  void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);
  /// The blend mode.
  GradientMode Mode() const { return mode_; }
  /// Sets the blend mode.
  void SetMode(GradientMode mode) { mode_ = mode; }

  friend bool operator==(const Gradient&, const Gradient&) = default;

 private:
  std::vector<GradientColorKey> colorKeys_;
  std::vector<GradientAlphaKey> alphaKeys_;
  GradientMode mode_ = GradientMode::Blend;
};

/// Reads a gradient from a content file (see the top of this header).
template <>
struct FieldCodec<Gradient, void> {
  static bool Read(const nlohmann::ordered_json& json, Gradient& out, FieldContext& ctx);
};

}  // namespace duckrail
