/*
 * Starts, stops and queries a behaviour's routines and delayed calls by handing them to the
 * current engine's routine runner and call scheduler. This class holds no list of them: entries
 * are keyed by the behaviour's object id, plus a name where one is given. Names given alone are
 * looked up in the registered type info before anything starts, and an unknown one logs an error
 * and schedules nothing.
 */
#include "engine/core/behaviour.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"

namespace duckrail {

std::string_view Behaviour::RegisteredName(const MemberKey& member) const {
  const TypeInfo* info = GetTypeInfo();
  // The returned view points into the string held by the type info, so nothing is copied.
  if (const std::string* name = info ? info->FindMemberName(member) : nullptr) return *name;
  Log::Error("{} on \"{}\" names a method or routine it never registered", TypeName(),
             Owner().Name());
  return {};
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
  return Engine::Current().Routines().Start(Id(), "", std::move(routine));
}

RoutineHandle Behaviour::StartRoutine(std::string_view name) {
  const TypeInfo* info = GetTypeInfo();
  const RoutineFn* fn = info ? info->FindRoutine(name) : nullptr;
  if (!fn) {
    Log::Error("{} on \"{}\" has no routine \"{}\"", TypeName(), Owner().Name(), name);
    return {};
  }
  return Engine::Current().Routines().Start(Id(), std::string(name), (*fn)(*this));
}

RoutineHandle Behaviour::StartRoutine(std::string_view name, Routine routine) {
  // The name is only a label here and is not looked up among the registered routines.
  return Engine::Current().Routines().Start(Id(), std::string(name), std::move(routine));
}

void Behaviour::StopRoutine(std::string_view name) {
  Engine::Current().Routines().StopNamed(Id(), name);
}

void Behaviour::StopRoutine(RoutineHandle handle) {
  Engine::Current().Routines().Stop(handle);
}

void Behaviour::StopAllRoutines() {
  // With no current engine this does nothing, where the other calls would abort in
  // Engine::Current().
  if (Engine* e = Engine::CurrentOrNull()) e->Routines().StopAll(Id());
}

bool Behaviour::IsRoutineRunning(std::string_view name) const {
  return Engine::Current().Routines().IsRunningNamed(Id(), name);
}

bool Behaviour::IsRoutineRunning(RoutineHandle handle) const {
  return Engine::Current().Routines().IsRunning(handle);
}

void Behaviour::CallLater(std::string_view method, float delay) {
  CallRepeating(method, delay, 0.0f);
}

void Behaviour::CallRepeating(std::string_view method, float first, float interval) {
  const TypeInfo* info = GetTypeInfo();
  const MethodFn* fn = info ? info->FindMethod(method) : nullptr;
  if (!fn) {
    Log::Error("{} on \"{}\" has no method \"{}\" to call", TypeName(), Owner().Name(), method);
    return;
  }
  Engine& engine = Engine::Current();
  // The due time is absolute: at game time 10, `first` 2 and `interval` 0.5 give a call due at 12
  // that then repeats. CallLater passes interval 0, which means no repeat.
  engine.Calls().Add(Id(), std::string(method), fn, engine.GetClock().now + first, interval);
}

void Behaviour::CancelCalls() {
  Engine::Current().Calls().Cancel(Id());
}

void Behaviour::CancelCalls(std::string_view method) {
  Engine::Current().Calls().Cancel(Id(), method);
}

bool Behaviour::IsCallPending(std::string_view method) const {
  return Engine::Current().Calls().IsPending(Id(), method);
}

}  // namespace duckrail
