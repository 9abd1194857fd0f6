// Content registration of the path component.
#pragma once

namespace duckrail {

/// Registers PathHolder for scene and template files: "anchors" ([[x, y, z], ...], in the
/// object's space), "closed", "controlLength", "spacing" and "space" ("Local" or "World").
/// Safe to call more than once.
void RegisterPathTypes();

}  // namespace duckrail
