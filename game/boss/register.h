// Registration of the boss behaviours with the content module.
#pragma once

namespace duckrail {

/// Registers BossController and BossDuckCamera, and gives the platforms their boss entry's maker.
void RegisterBossTypes();

}  // namespace duckrail
