// Content registration of the animation types.
#pragma once

namespace duckrail {

/// Registers Animator (with its AnimationClip records) for scene and template files. Curves
/// and gradients need no registration: their codecs come with their headers. Safe to call
/// more than once.
void RegisterAnimationTypes();

}  // namespace duckrail
