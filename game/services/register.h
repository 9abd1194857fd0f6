// Registration of the publisher services.
#pragma once

namespace duckrail {

/// Registers their component types and adds the settings record's check to --validate.
void RegisterServiceTypes();

}  // namespace duckrail
