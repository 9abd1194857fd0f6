// Content codecs of curves, gradients and animator tracks.
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_curve.h"
#include "engine/anim/animator.h"
#include "engine/anim/gradient.h"
#include "engine/anim/register.h"
#include "engine/content/fields.h"

namespace duckrail {

// These strings are the spellings content files use for the enum values, so changing one breaks
// files that contain it.
DUCKRAIL_ENUM_NAMES(GradientMode, {{"Blend", GradientMode::Blend}, {"Fixed", GradientMode::Fixed}})
DUCKRAIL_ENUM_NAMES(TrackProperty, {{"LocalPosition", TrackProperty::LocalPosition},
                                    {"LocalRotation", TrackProperty::LocalRotation},
                                    {"LocalScale", TrackProperty::LocalScale}})
DUCKRAIL_ENUM_NAMES(TrackInterpolation, {{"Linear", TrackInterpolation::Linear},
                                         {"Smooth", TrackInterpolation::Smooth},
                                         {"Step", TrackInterpolation::Step}})

namespace {

// A colour as [r, g, b], [r, g, b, a], "#rrggbb" or "#rrggbbaa".
bool ReadColour(const Json& json, glm::vec4& out, FieldContext& ctx) {
  // Three numbers mean an opaque colour. The other forms, and the errors for malformed input, are
  // left to the vec4 codec.
  if (json.is_array() && json.size() == 3) {
    glm::vec3 rgb(1.0f);
    if (!FieldCodec<glm::vec3>::Read(json, rgb, ctx)) return false;
    out = glm::vec4(rgb, 1.0f);
    return true;
  }
  return FieldCodec<glm::vec4>::Read(json, out, ctx);
}

// Checks that the time of element `index` does not go back; reports at that element.
bool InOrder(float previous, float time, std::size_t index, FieldContext& ctx) {
  // Equal times pass, so two keys may share a moment to make a jump. The first element has nothing
  // before it and passes at any time, even a negative one. A NaN time after it fails the
  // comparison and is reported.
  if (index == 0 || time >= previous) return true;
  FieldContext::Segment segment(ctx, index);
  return ctx.Fail("keys must be in time order");
}

// A gradient key's colour, as ReadColour reads it.
struct ContentColour {
  // A type of its own lets a record field choose ReadColour as its codec; a plain glm::vec4 field
  // would go to the vec4 codec, without the three-number handling above.
  glm::vec4 rgba{1.0f};
};

// Colour key as written in content, still with an alpha. The Gradient reader turns it into a
// GradientColorKey, which takes only the rgb part.
struct TimedColour {
  float time = 0.0f;
  ContentColour color;
};

// The object form of a gradient.
struct GradientRecord {
  std::vector<TimedColour> colorKeys;
  std::vector<GradientAlphaKey> alphaKeys;
  GradientMode mode = GradientMode::Blend;
};

}  // namespace

// A specialisation cannot be declared inside the anonymous namespace, which is why that namespace
// closes here and reopens below. It must also come before RecordType<TimedColour> first needs this
// codec.
template <>
struct FieldCodec<ContentColour, void> {
  static bool Read(const Json& json, ContentColour& out, FieldContext& ctx) {
    return ReadColour(json, out.rgba, ctx);
  }
};

// A track key as [time, [x, y, z]] or {"time", "value"}.
template <>
struct FieldCodec<TrackKey, void> {
  static bool Read(const Json& json, TrackKey& key, FieldContext& ctx) {
    if (json.is_array() && json.size() == 2) {
      // Both elements are read even if the first fails, so one pass can report both errors.
      // Putting ok on the left of && would skip the second read.
      bool ok = ctx.ReadAt(json[0], key.time, std::size_t{0});
      return ctx.ReadAt(json[1], key.value, std::size_t{1}) && ok;
    }
    // ReadRecord looks the type up by its type_index, so RegisterAnimationKeyRecords must have
    // run. The AnimationTrack reader calls it before any track key is read.
    if (json.is_object()) return ReadRecord(std::type_index(typeid(TrackKey)), &key, json, ctx);
    return ctx.Fail("expected a key [time, [x, y, z]]");
  }
};

namespace {

// Checks that the keys of the list under `list` go forward in time.
template <typename Key>
bool KeysInOrder(const std::vector<Key>& keys, std::string_view list, FieldContext& ctx) {
  // This segment encloses the one InOrder opens, so an error is placed at the list and then the
  // index, such as keys and 3.
  FieldContext::Segment segment(ctx, list);
  bool ok = true;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    // InOrder stands left of && so that each key out of order is reported, not just the first.
    // Lists of zero or one key pass.
    ok = InOrder(keys[i - 1].time, keys[i].time, i, ctx) && ok;
  }
  return ok;
}

}  // namespace

// Describes the object forms to the record reader. Readers call it just before they need a record,
// so no start-up order has to be kept.
void RegisterAnimationKeyRecords() {
  // The initialiser of a function-local static runs once, even with several threads, so repeated
  // calls do not register the types again.
  static const bool registered = [] {
    RecordType<Keyframe>("Keyframe")
        .Required("time", &Keyframe::time)
        .Required("value", &Keyframe::value)
        .Field("inTangent", &Keyframe::inTangent)
        .Field("outTangent", &Keyframe::outTangent);
    RecordType<TrackKey>("TrackKey")
        .Required("time", &TrackKey::time)
        .Required("value", &TrackKey::value);
    RecordType<GradientAlphaKey>("GradientAlphaKey")
        .Required("time", &GradientAlphaKey::time)
        .Required("alpha", &GradientAlphaKey::alpha);
    RecordType<TimedColour>("GradientColorKey")
        .Required("time", &TimedColour::time)
        .Required("color", &TimedColour::color);
    // None of these fields is required: an object with no fields gives empty key lists and Blend
    // mode.
    RecordType<GradientRecord>("Gradient")
        .Field("colorKeys", &GradientRecord::colorKeys)
        .Field("alphaKeys", &GradientRecord::alphaKeys)
        .Field("mode", &GradientRecord::mode);
    RecordType<AnimationTrack>("AnimationTrack")
        .Field("path", &AnimationTrack::path)
        .Required("property", &AnimationTrack::property)
        .Field("interpolation", &AnimationTrack::interpolation)
        .Required("keys", &AnimationTrack::keys);
    return true;
  }();
  (void)registered;
}

namespace {

// Reads one key in any of its three forms and tells the caller through hasTangents whether the
// slopes came from the content. The caller computes slopes for the keys without them.
bool ReadCurveKey(const Json& json, Keyframe& key, bool& hasTangents, FieldContext& ctx) {
  if (json.is_array() && (json.size() == 2 || json.size() == 4)) {
    hasTangents = json.size() == 4;
    bool ok = ctx.ReadAt(json[0], key.time, std::size_t{0});
    ok = ctx.ReadAt(json[1], key.value, std::size_t{1}) && ok;
    if (hasTangents) {
      ok = ctx.ReadAt(json[2], key.inTangent, std::size_t{2}) && ok;
      ok = ctx.ReadAt(json[3], key.outTangent, std::size_t{3}) && ok;
    }
    return ok;
  }
  if (json.is_object()) {
    // A curve can be read before any gradient or track, so the registration cannot be left to
    // those readers.
    RegisterAnimationKeyRecords();
    const bool ok = FieldCodec<Keyframe>::Read(json, key, ctx);
    // The JSON is asked rather than the key, because a tangent of 0 written in the file looks the
    // same in the key as one left at its default.
    const bool in = json.contains("inTangent");
    if (in != json.contains("outTangent")) return ctx.Fail("give both tangents or neither");
    hasTangents = in;
    return ok;
  }
  return ctx.Fail("expected a key [time, value] or [time, value, inTangent, outTangent]");
}

}  // namespace

// Reads and checks all keys before building the curve, so errors from several keys come out
// together and out stays untouched on failure.
bool FieldCodec<AnimationCurve, void>::Read(const Json& json, AnimationCurve& out,
                                            FieldContext& ctx) {
  if (!json.is_array()) return ctx.Fail("expected an array of keys [time, value]");
  std::vector<Keyframe> keys(json.size());
  std::vector<bool> smooth(json.size(), false);
  bool ok = true;
  for (std::size_t i = 0; i < json.size(); ++i) {
    bool hasTangents = false;
    {
      FieldContext::Segment segment(ctx, i);
      ok = ReadCurveKey(json[i], keys[i], hasTangents, ctx) && ok;
    }
    smooth[i] = !hasTangents;
    // The check stands outside the block above because InOrder opens its own segment for i;
    // inside, the index would appear twice in the error's place.
    ok = InOrder(i > 0 ? keys[i - 1].time : 0.0f, keys[i].time, i, ctx) && ok;
  }
  if (!ok) return false;
  AnimationCurve curve(std::move(keys));
  // Smoothing waits until all keys are in, as a slope needs the following key too. The indices
  // still fit because the keys are already in order and the constructor's stable sort leaves them
  // in place. For [[0, 0], [1, 2], [2, 2]] the slopes become 2, 1 and 0.
  for (std::size_t i = 0; i < smooth.size(); ++i) {
    if (smooth[i]) curve.SmoothTangents(static_cast<int>(i));
  }
  out = std::move(curve);
  return true;
}

bool FieldCodec<Gradient, void>::Read(const Json& json, Gradient& out, FieldContext& ctx) {
  std::vector<GradientColorKey> colours;
  std::vector<GradientAlphaKey> alphas;
  GradientMode mode = GradientMode::Blend;
  bool ok = true;
  if (json.is_array()) {
    // The short form: [[time, colour], ...].
    for (std::size_t i = 0; i < json.size(); ++i) {
      FieldContext::Segment segment(ctx, i);
      const Json& key = json[i];
      if (!key.is_array() || key.size() != 2) {
        ok = ctx.Fail("expected a key [time, colour]");
        continue;
      }
      float time = 0.0f;
      glm::vec4 colour(1.0f);
      bool keyOk = ctx.ReadAt(key[0], time, std::size_t{0});
      {
        // ReadColour opens no segment of its own, unlike ReadAt, which is given the index.
        FieldContext::Segment inner(ctx, std::size_t{1});
        keyOk = ReadColour(key[1], colour, ctx) && keyOk;
      }
      ok = keyOk && ok;
      // One short-form key becomes a colour key and an alpha key at the same time: [0.5, [1, 0, 0,
      // 0.2]] gives red at 0.5 and alpha 0.2 at 0.5.
      colours.push_back({glm::vec3(colour), time});
      alphas.push_back({colour.a, time});
    }
    for (std::size_t i = 1; i < colours.size(); ++i) {
      ok = InOrder(colours[i - 1].time, colours[i].time, i, ctx) && ok;
    }
  } else if (json.is_object()) {
    RegisterAnimationKeyRecords();
    GradientRecord read;
    ok = FieldCodec<GradientRecord>::Read(json, read, ctx);
    // Order is checked only after a clean read, and alphaKeys only if colorKeys passed.
    if (ok) ok = KeysInOrder(read.colorKeys, "colorKeys", ctx) && ok;
    if (ok) ok = KeysInOrder(read.alphaKeys, "alphaKeys", ctx) && ok;
    // In the object form opacity comes from alphaKeys alone; an alpha given in a colour key is
    // dropped here.
    for (const TimedColour& k : read.colorKeys)
      colours.push_back({glm::vec3(k.color.rgba), k.time});
    alphas = std::move(read.alphaKeys);
    mode = read.mode;
  } else {
    return ctx.Fail("expected a gradient {\"colorKeys\", \"alphaKeys\"} or [[time, colour], ...]");
  }
  if (!ok) return false;
  out = Gradient(std::move(colours), std::move(alphas), mode);
  return true;
}

bool FieldCodec<AnimationTrack, void>::Read(const Json& json, AnimationTrack& out,
                                            FieldContext& ctx) {
  if (!json.is_object()) return ctx.Fail("expected a track {\"path\", \"property\", \"keys\"}");
  RegisterAnimationKeyRecords();
  AnimationTrack track;
  // Calls ReadRecord directly, since going through FieldCodec<AnimationTrack> would call this
  // function again without end. Filling a local track keeps out unchanged if reading or the order
  // check fails.
  if (!ReadRecord(std::type_index(typeid(AnimationTrack)), &track, json, ctx)) return false;
  if (!KeysInOrder(track.keys, "keys", ctx)) return false;
  out = std::move(track);
  return true;
}

}  // namespace duckrail
