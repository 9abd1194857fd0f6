// What the gun's shot does to the thing it hit. Every kind of duck answers a hit itself (its
// health, its score, the hunt events, its death) and tells the gun what follows for the hunter.
#pragma once

namespace duckrail {

struct RaycastHit;

/// What a hit means for the hunter, acted on by the gun in this order.
struct ShotOutcome {
  /// A duck of the platform was hunted: the gun's count of the platform's kills rises.
  bool hunted = false;
  /// The boss was beaten: the hunter moves on to the next platform.
  bool bossBeaten = false;
  /// The manager checks whether every duck of the platform ahead is hunted or escaped.
  bool checkPlatform = false;
};

/// A component the gun's shot can hit.
class ShotTarget {
 public:
  /// The hit's effects on this target; `hit` is the gun's cast hit.
  virtual ShotOutcome TakeShot(const RaycastHit& hit) = 0;
  /// True when a hit on any of the object's children (its body parts) counts as a hit on it;
  /// otherwise only the object's own collider does.
  virtual bool TakesShotsOnItsParts() const { return false; }

 protected:
  ~ShotTarget() = default;
};

}  // namespace duckrail
