// Easing functions: how a tween spreads its progress over its duration. Each maps t in
// [0, 1] to eased progress with f(0) = 0 and f(1) = 1; Back and Elastic overshoot in between.
// The zero value of Ease is Linear, so a field that is never set moves evenly.
// Content files name eases by their enumerator names ("Linear", "OutQuad", ...).
#pragma once

#include <string_view>
#include <utility>
#include <vector>

namespace duckrail {

/// The easing kinds.
enum class Ease {
  Linear = 0,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InElastic,
  OutElastic,
  InOutElastic,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
};

/// Number of easing kinds.
inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

/// Eased progress for `t` (clamped to [0, 1]); an unknown value eases linearly.
float EvaluateEase(Ease ease, float t);

/// The name of an easing kind ("OutQuad"); "Linear" for an unknown value.
std::string_view EaseName(Ease ease);

/// The content names of the easing kinds (read by the content module's enum codec).
const std::vector<std::pair<std::string_view, Ease>>& DuckrailEnumNames(Ease*);

}  // namespace duckrail
