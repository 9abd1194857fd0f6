// Registration of the boss behaviours with the content module.
#pragma once

namespace duckrail {

/// Registers BossController and BossDuckCamera.
void RegisterBossTypes();

}  // namespace duckrail
