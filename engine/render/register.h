// Registration of the render components for content files, and the material palette.
#pragma once

#include <string>
#include <vector>

namespace duckrail {

/// Registers MeshRenderer, Camera, VirtualCamera, VirtualCameraDriver, Light, RenderSettings and
/// ParticleSystem with their fields (and the particle methods Play, Stop, Clear).
void RegisterRenderTypes();

/// Reads the named materials of `<contentDir>/settings/materials.json` (optional file) into
/// the palette: {"Duck Yellow": "#ffd23f", "Glass": {"color": "#a0d8ff80", "unlit": false}}.
/// Call before scenes are checked or loaded; returns one line per fault.
std::vector<std::string> LoadMaterialLibrary(const std::string& contentDir);

}  // namespace duckrail
