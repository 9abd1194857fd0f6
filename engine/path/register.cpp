/*
 * Ties content property names to PathHolder's getters and setters. Setting anchors, closed,
 * controlLength or spacing marks the sampled form stale; setting space does not, since it only
 * affects how lookups convert their results.
 */
#include "engine/path/register.h"

#include "engine/content/component_types.h"
#include "engine/path/path_holder.h"

namespace duckrail {

DUCKRAIL_ENUM_NAMES(PathSpace, {{"Local", PathSpace::Local}, {"World", PathSpace::World}})

void RegisterPathTypes() {
  ComponentType<PathHolder>("PathHolder")
      .Property("anchors", &PathHolder::Anchors, &PathHolder::SetAnchors)
      .Property("closed", &PathHolder::Closed, &PathHolder::SetClosed)
      .Property("controlLength", &PathHolder::ControlLength, &PathHolder::SetControlLength)
      .Property("spacing", &PathHolder::Spacing, &PathHolder::SetSpacing)
      .Property("space", &PathHolder::GetSpace, &PathHolder::SetSpace);
}

}  // namespace duckrail
