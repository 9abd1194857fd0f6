// Registration of the HUD's behaviours with the content module.
#pragma once

namespace duckrail {

/// Registers UIManager, HitMarker and TapHint.
void RegisterHudTypes();

}  // namespace duckrail
