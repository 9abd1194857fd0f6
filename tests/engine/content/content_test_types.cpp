/*
 * Makes the test structs known to the content system by name, field by field, and keeps the one
 * list that Probe::OnCreate appends to. That list lasts as long as the program, so records pile up
 * across tests until a caller clears it.
 */
#include "tests/engine/content/content_test_types.h"

namespace duckrail::test {

std::vector<CreationRecord>& Created() {
  static std::vector<CreationRecord> records;
  return records;
}

void RegisterTestTypes() {
  RecordType<Entry>("Entry")
      .Field("label", &Entry::label)
      .Field("count", &Entry::count)
      .Field("offset", &Entry::offset);
  ComponentType<Marker>("Marker").Field("id", &Marker::id);
  // SubMarker registers no field itself; naming Marker as its base is the only link here to "id".
  ComponentType<SubMarker>("SubMarker").Base<Marker>();
  // "radius" goes through SetRadius, so each write by that name also raises radiusSets.
  ComponentType<Probe>("Probe")
      .Field("flag", &Probe::flag)
      .Field("count", &Probe::count)
      .Field("big", &Probe::big)
      .Field("speed", &Probe::speed)
      .Field("precise", &Probe::precise)
      .Field("label", &Probe::label)
      .Field("v2", &Probe::v2)
      .Field("v3", &Probe::v3)
      .Field("colour", &Probe::colour)
      .Field("turn", &Probe::turn)
      .Field("mood", &Probe::mood)
      .Field("numbers", &Probe::numbers)
      .Field("entries", &Probe::entries)
      .Field("entry", &Probe::entry)
      .Field("object", &Probe::object)
      .Field("transform", &Probe::transform)
      .Field("probe", &Probe::probe)
      .Field("marker", &Probe::marker)
      .Field("spawn", &Probe::spawn)
      .Field("mask", &Probe::mask)
      .Property("radius", &Probe::Radius, &Probe::SetRadius);
}

}  // namespace duckrail::test
