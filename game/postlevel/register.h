// Registration of the post-level behaviours (and the post-level members of GameManager) with
// the content module.
#pragma once

namespace duckrail {

/// Registers the post field, the boss body's post-level parts, the spinning hunter and the
/// post-level fields and routines of GameManager.
void RegisterPostLevelTypes();

}  // namespace duckrail
