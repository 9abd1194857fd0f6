// The parent of a level's platforms: it lists them in child order, steps each one 2 units
// below the one before, and places the boss's landing holder behind the last.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace duckrail {

class Platform;
class Transform;

/// The level's ordered platform list.
class PlatformContainer : public Behaviour {
 public:
  /// The platforms in child order (a child without a Platform is an empty entry).
  std::shared_ptr<std::vector<Ref<Platform>>> platforms =
      std::make_shared<std::vector<Ref<Platform>>>();
  /// The object named "Boss Duck Holder".
  Ref<Transform> bossHolder;

  void OnCreate() override;
};

}  // namespace duckrail
