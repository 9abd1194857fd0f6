// Delayed and repeated calls of registered methods, in game time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace duckrail {

/// Every pending delayed call of the engine (engine-internal; behaviours use CallLater).
class CallScheduler {
 public:
  /// Schedules `method` on `owner` at `due` (game time); `interval` > 0 repeats.
  void Add(ObjectId owner, std::string method, const MethodFn* fn, double due, double interval);
  void Cancel(ObjectId owner);
  void Cancel(ObjectId owner, std::string_view method);
  bool IsPending(ObjectId owner, std::string_view method) const;
  /// Calls what is due at `now`; calls scheduled during this phase wait for a later one.
  void Run(double now);
  void Clear() { calls_.clear(); }

 private:
  struct Call {
    ObjectId owner;
    std::string method;
    const MethodFn* fn;
    double due;
    double interval;
    bool cancelled = false;
  };
  std::vector<Call> calls_;
  bool running_ = false;
};

}  // namespace duckrail
