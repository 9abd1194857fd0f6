/*
 * Runs the methods that content files bind to widget events. Each binding is resolved afresh at
 * call time: the target's components are searched in order, the first match is called and the
 * search ends. A binding that finds nothing to call is logged and the next one still runs.
 */
#include "engine/ui/ui_events.h"

#include "engine/core/log.h"
#include "engine/core/type_registry.h"

namespace duckrail {
namespace {

// Climbs the base types, so a binding that names a base also accepts derived components.
bool TypeMatches(const TypeInfo* info, std::string_view name) {
  for (; info; info = info->base) {
    if (info->name == name) return true;
  }
  return false;
}

}  // namespace

void InvokeBindings(const std::vector<UiBinding>& bindings, std::string_view eventName) {
  for (const UiBinding& binding : bindings) {
    SceneObject* target = binding.target.Get();
    if (!target) {
      Log::Warning("UI {}: the target of '{}' is gone", eventName, binding.method);
      continue;
    }
    bool called = false;
    for (const auto& component : target->Components()) {
      if (component->IsDestroying()) continue;
      const TypeInfo* info = component->GetTypeInfo();
      if (!info) continue;
      if (!binding.component.empty() && !TypeMatches(info, binding.component)) continue;
      if (const MethodFn* fn = info->FindMethod(binding.method)) {
        // Holding a Ref: the call may destroy the target.
        (*fn)(*component);
        called = true;
        // The call may have changed the component list, so the loop must not go on over it.
        break;
      }
    }
    if (!called) {
      Log::Warning("UI {}: no method '{}' on '{}'", eventName, binding.method, target->Name());
    }
  }
}

}  // namespace duckrail
