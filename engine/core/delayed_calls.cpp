/*
 * Keeps a flat list of timed calls and fires the due ones in the order they were added. Cancelling
 * only flags an entry; the sweep at the end of Run removes it, so indexes stay valid while called
 * methods add or cancel calls.
 */
#include "engine/core/delayed_calls.h"

#include <algorithm>

#include "engine/core/component.h"

namespace duckrail {

void CallScheduler::Add(ObjectId owner, std::string method, const MethodFn* fn, double due,
                        double interval) {
  calls_.push_back(Call{owner, std::move(method), fn, due, interval});
}

void CallScheduler::Cancel(ObjectId owner) {
  for (Call& c : calls_) {
    if (c.owner == owner) c.cancelled = true;
  }
}

void CallScheduler::Cancel(ObjectId owner, std::string_view method) {
  for (Call& c : calls_) {
    if (c.owner == owner && c.method == method) c.cancelled = true;
  }
}

bool CallScheduler::IsPending(ObjectId owner, std::string_view method) const {
  return std::any_of(calls_.begin(), calls_.end(), [&](const Call& c) {
    return !c.cancelled && c.owner == owner && c.method == method;
  });
}

void CallScheduler::Run(double now) {
  running_ = true;
  const std::size_t count = calls_.size();
  for (std::size_t i = 0; i < count; ++i) {
    // The slack accepts a due time that rounding in the summed clock has left just out of reach.
    if (calls_[i].cancelled || calls_[i].due > now + 1e-9) continue;
    auto* target = static_cast<Component*>(Object::Resolve(calls_[i].owner));
    if (!target) {
      calls_[i].cancelled = true;
      continue;
    }
    const MethodFn* fn = calls_[i].fn;
    if (calls_[i].interval > 0.0) {
      // Counts from the due time, not from now, so repeats do not drift: due 1.0 with interval
      // 0.5, run at 1.2, is next due at 1.5.
      calls_[i].due += calls_[i].interval;
    } else {
      // Flagged before the call, so inside the method IsPending no longer counts this entry and
      // the method may schedule itself again.
      calls_[i].cancelled = true;
    }
    // The call may schedule more calls: calls_ can grow, so index again afterwards.
    (*fn)(*target);
  }
  calls_.erase(
      std::remove_if(calls_.begin(), calls_.end(), [](const Call& c) { return c.cancelled; }),
      calls_.end());
  running_ = false;
}

}  // namespace duckrail
