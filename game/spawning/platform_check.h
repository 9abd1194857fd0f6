// The level-data check of the platforms, run by `duckrail --validate` over every scene and
// template: a platform whose duck plan breaks its limits is reported with its file and path.
#pragma once

#include <string_view>

namespace duckrail {

/// The fault of a level scene without platforms (the game refuses to load it).
inline constexpr std::string_view kNothingToPlayFault =
    "a level needs its platforms: this scene has nothing to play";

/// Adds the platform check to the content checks (once).
void AddPlatformCheck();

}  // namespace duckrail
