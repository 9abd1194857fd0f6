// Registration of the platforms and their spawners with the content module.
#pragma once

namespace duckrail {

/// Registers Platform, PlatformContainer, MapGenerator and PatternDisplayer, and the check of the
/// platforms of every level.
void RegisterSpawningTypes();

}  // namespace duckrail
