// Registration of the publisher services, the settings panel, the links, the pause menu and
// the scenes' tools.
#pragma once

namespace duckrail {

/// Registers their component types and adds the settings record's check to --validate.
void RegisterServiceTypes();

}  // namespace duckrail
