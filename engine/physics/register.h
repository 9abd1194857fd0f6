// Registration of the physics components for scene and template files.
#pragma once

namespace duckrail {

/// Registers RigidBody, the colliders and the joints with their fields (idempotent).
void RegisterPhysicsTypes();

}  // namespace duckrail
