// Widget events: bindings set in content files (a target object and a registered method name)
// and listeners added from code.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/scene_object.h"

namespace duckrail {

/// A method bound in a content file: `method` of the first component on `target` that has it
/// registered (only components of the type named `component`, when given).
struct UiBinding {
  Ref<SceneObject> target;
  std::string component;
  std::string method;
};

/// Calls each bound method in order; a gone target or an unknown method logs a warning line.
void InvokeBindings(const std::vector<UiBinding>& bindings, std::string_view eventName);

/// Listeners added from code, called in the order they were added.
template <typename... Args>
class UiSignal {
 public:
  /// Adds a listener; returns a token for RemoveListener.
  int AddListener(std::function<void(Args...)> listener) {
    const int token = nextToken_++;
    listeners_[token] = std::move(listener);
    return token;
  }
  /// Removes a listener (an unknown token is ignored).
  void RemoveListener(int token) { listeners_.erase(token); }
  void RemoveAllListeners() { listeners_.clear(); }
  std::size_t ListenerCount() const { return listeners_.size(); }
  /// Calls every listener; listeners may add or remove listeners while it runs.
  void Invoke(Args... args) const {
    const auto copy = listeners_;
    for (const auto& [token, listener] : copy) {
      if (listeners_.count(token)) listener(args...);
    }
  }

 private:
  std::map<int, std::function<void(Args...)>> listeners_;
  int nextToken_ = 1;
};

}  // namespace duckrail
