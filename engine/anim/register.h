// Content registration of the animation types.
#pragma once

namespace duckrail {

/// Registers Animator (with its AnimationClip records) for scene and template files, and the
/// record tables of the curve, gradient and track keys. Curves and gradients need no
/// registration of their own: their codecs come with their headers. Safe to call more than once.
void RegisterAnimationTypes();

/// The record tables the anim codecs read object forms with; made once (the codecs ask for them
/// too, so a codec read before RegisterAnimationTypes still works).
void RegisterAnimationKeyRecords();

}  // namespace duckrail
