// The maker of a platform's boss entry, beside the boss's behaviour.
#pragma once

namespace duckrail {

/// Gives `Platform` its maker of the boss entry.
void InstallBossMaker();

}  // namespace duckrail
