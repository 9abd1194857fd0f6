// The level-data check of the platforms, run by `duckrail --validate` over every scene and
// template: a platform whose duck plan breaks its limits is reported with its file and path.
#pragma once

namespace duckrail {

/// Adds the platform check to the content checks (once).
void AddPlatformCheck();

}  // namespace duckrail
