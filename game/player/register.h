// Registration of the hunter's behaviours with the content module.
#pragma once

namespace duckrail {

/// Registers the hunter's rig: FirstPersonController, SimpleGun, CameraShake, VfxManager,
/// MySwipeManager and the crosshair's HitMarker, and the check of the rig's layout.
void RegisterPlayerTypes();
/// Registers the scenes' tools: TestScript, TestV2 and the authoring scene's SelectionManager.
void RegisterSceneToolTypes();

}  // namespace duckrail
