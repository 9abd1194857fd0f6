// Small component types the content tests read files into.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/component_types.h"
#include "engine/content/templates.h"
#include "engine/core/behaviour.h"

namespace duckrail::test {

enum class Mood { Calm, Angry };
DUCKRAIL_ENUM_NAMES(Mood, {{"Calm", Mood::Calm}, {"Angry", Mood::Angry}})

struct Entry {
  std::string label;
  int count = 0;
  glm::vec3 offset{0.0f};
};

struct Marker : Component {
  int id = 0;
};

struct SubMarker : Marker {};

/// What each Probe saw when its OnCreate ran, in order.
struct CreationRecord {
  std::string object;
  bool probeLive = false;
  // -1 stands for no marker; a default Marker has id 0, so the two cases stay apart.
  int markerId = -1;
};
std::vector<CreationRecord>& Created();

struct Probe : Behaviour {
  bool flag = false;
  int count = 0;
  std::int64_t big = 0;
  float speed = 0.0f;
  double precise = 0.0;
  std::string label;
  glm::vec2 v2{0.0f};
  glm::vec3 v3{0.0f};
  glm::vec4 colour{0.0f};
  // glm takes w first, so this is the identity rotation.
  glm::quat turn{1.0f, 0.0f, 0.0f, 0.0f};
  Mood mood = Mood::Calm;
  std::vector<int> numbers;
  std::vector<Entry> entries;
  Entry entry;
  Ref<SceneObject> object;
  Ref<Transform> transform;
  Ref<Probe> probe;
  Ref<Marker> marker;
  TemplateRef spawn;
  LayerMask mask = LayerMask::None();
  float radius = 0.0f;
  // Counts SetRadius calls, which tells a write through the setter from one straight to the field:
  // only the first raises it.
  int radiusSets = 0;

  float Radius() const { return radius; }
  void SetRadius(float r) {
    radius = r;
    ++radiusSets;
  }
  void OnCreate() override {
    // Taken while OnCreate runs, so it shows which references were set by then; a marker filled in
    // afterwards is still recorded as -1.
    Created().push_back({Owner().Name(), probe.IsLive(), marker ? marker->id : -1});
  }
};

/// Registers the test types (again is fine).
void RegisterTestTypes();

}  // namespace duckrail::test
