/*
 * Finds and changes the names of the 32 layers in a table held by the current run, so a renaming
 * belongs to that run alone.
 */
#include "engine/core/layer_mask.h"
#include "engine/core/run_state.h"

namespace duckrail {
namespace {

// The run's layer names, from the built-in ones until the content names its own.
struct LayerNames {
  std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n{};
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
};

std::array<std::string, 32>& Names() {
  return RunState::Current().Get<LayerNames>().names;
}

}  // namespace

int Layers::NameToLayer(std::string_view name) {
  // Unnamed layers hold empty strings, so an empty name would otherwise match the first of them,
  // layer 3 in the built-in table.
  if (name.empty()) return -1;
  const auto& names = Names();
  for (int i = 0; i < 32; ++i) {
    // If two layers share a name, the lower index wins.
    if (names[static_cast<std::size_t>(i)] == name) return i;
  }
  return -1;
}

std::string Layers::LayerToName(int layer) {
  if (layer < 0 || layer >= 32) return "";
  return Names()[static_cast<std::size_t>(layer)];
}

bool Layers::SetName(int layer, std::string name) {
  if (layer < 0 || layer >= 32) return false;
  Names()[static_cast<std::size_t>(layer)] = std::move(name);
  return true;
}

}  // namespace duckrail
