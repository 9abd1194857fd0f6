/*
 * Binds the content field names of clips and animators to their members, after registering the key
 * records; a clip is a plain record, while the animator is registered as a component.
 */
#include "engine/anim/register.h"

#include "engine/anim/animator.h"
#include "engine/content/component_types.h"

namespace duckrail {

void RegisterAnimationTypes() {
  RegisterAnimationKeyRecords();
  RecordType<AnimationClip>("AnimationClip")
      .Field("name", &AnimationClip::name)
      .Field("length", &AnimationClip::length)
      .Field("loop", &AnimationClip::loop)
      .Field("tracks", &AnimationClip::tracks);

  ComponentType<Animator>("Animator")
      .Field("states", &Animator::states)
      .Field("defaultState", &Animator::defaultState)
      .Field("speed", &Animator::speed);
}

}  // namespace duckrail
