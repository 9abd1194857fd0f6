// Content codecs of curves, gradients and animator tracks.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_curve.h"
#include "engine/anim/animator.h"
#include "engine/anim/gradient.h"
#include "engine/content/fields.h"

namespace duckrail {

DUCKRAIL_ENUM_NAMES(GradientMode, {{"Blend", GradientMode::Blend}, {"Fixed", GradientMode::Fixed}})
DUCKRAIL_ENUM_NAMES(TrackProperty, {{"LocalPosition", TrackProperty::LocalPosition},
                                    {"LocalRotation", TrackProperty::LocalRotation},
                                    {"LocalScale", TrackProperty::LocalScale}})
DUCKRAIL_ENUM_NAMES(TrackInterpolation, {{"Linear", TrackInterpolation::Linear},
                                         {"Smooth", TrackInterpolation::Smooth},
                                         {"Step", TrackInterpolation::Step}})

namespace {

// Reports every key of a JSON object that is not in `allowed`; false when there was one.
bool OnlyKeys(const Json& json, std::initializer_list<std::string_view> allowed,
              FieldContext& ctx) {
  bool ok = true;
  for (const auto& item : json.items()) {
    bool known = false;
    for (std::string_view a : allowed) known = known || item.key() == a;
    if (!known) {
      FieldContext::Segment segment(ctx, item.key());
      ok = ctx.Fail("unknown key") && ok;
    }
  }
  return ok;
}

// Reads a required member of a JSON object.
template <typename X>
bool Required(const Json& json, std::string_view key, X& out, FieldContext& ctx) {
  const auto it = json.find(key);
  if (it == json.end()) return ctx.Fail("missing \"" + std::string(key) + "\"");
  return ctx.ReadAt(*it, out, key);
}

// Reads an optional member of a JSON object; true (and `out` untouched) when absent.
template <typename X>
bool Optional(const Json& json, std::string_view key, X& out, FieldContext& ctx) {
  const auto it = json.find(key);
  return it == json.end() || ctx.ReadAt(*it, out, key);
}

// A colour as [r, g, b], [r, g, b, a], "#rrggbb" or "#rrggbbaa".
bool ReadColour(const Json& json, glm::vec4& out, FieldContext& ctx) {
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
  if (index == 0 || time >= previous) return true;
  FieldContext::Segment segment(ctx, index);
  return ctx.Fail("keys must be in time order");
}

// The tables of the keys' object forms, made on first use.
void RegisterKeyRecords() {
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
    return true;
  }();
  (void)registered;
}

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
    RegisterKeyRecords();
    const bool ok = FieldCodec<Keyframe>::Read(json, key, ctx);
    const bool in = json.contains("inTangent");
    if (in != json.contains("outTangent")) return ctx.Fail("give both tangents or neither");
    hasTangents = in;
    return ok;
  }
  return ctx.Fail("expected a key [time, value] or [time, value, inTangent, outTangent]");
}

bool ReadTrackKey(const Json& json, TrackKey& key, FieldContext& ctx) {
  if (json.is_array() && json.size() == 2) {
    bool ok = ctx.ReadAt(json[0], key.time, std::size_t{0});
    return ctx.ReadAt(json[1], key.value, std::size_t{1}) && ok;
  }
  if (json.is_object()) {
    RegisterKeyRecords();
    return FieldCodec<TrackKey>::Read(json, key, ctx);
  }
  return ctx.Fail("expected a key [time, [x, y, z]]");
}

struct TimedColour {
  float time = 0.0f;
  glm::vec4 colour{1.0f};
};

}  // namespace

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
    ok = InOrder(i > 0 ? keys[i - 1].time : 0.0f, keys[i].time, i, ctx) && ok;
  }
  if (!ok) return false;
  AnimationCurve curve(std::move(keys));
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
      TimedColour k;
      bool keyOk = ctx.ReadAt(key[0], k.time, std::size_t{0});
      {
        FieldContext::Segment inner(ctx, std::size_t{1});
        keyOk = ReadColour(key[1], k.colour, ctx) && keyOk;
      }
      ok = keyOk && ok;
      colours.push_back({glm::vec3(k.colour), k.time});
      alphas.push_back({k.colour.a, k.time});
    }
    for (std::size_t i = 1; i < colours.size(); ++i) {
      ok = InOrder(colours[i - 1].time, colours[i].time, i, ctx) && ok;
    }
  } else if (json.is_object()) {
    ok = OnlyKeys(json, {"colorKeys", "alphaKeys", "mode"}, ctx);
    ok = Optional(json, "mode", mode, ctx) && ok;
    if (const auto it = json.find("colorKeys"); it != json.end()) {
      FieldContext::Segment list(ctx, "colorKeys");
      if (!it->is_array()) {
        ok = ctx.Fail("expected an array of {\"time\", \"color\"}");
      } else {
        for (std::size_t i = 0; i < it->size(); ++i) {
          const Json& key = (*it)[i];
          TimedColour k;
          {
            FieldContext::Segment segment(ctx, i);
            if (!key.is_object()) {
              ok = ctx.Fail("expected {\"time\", \"color\"}");
              continue;
            }
            bool keyOk = OnlyKeys(key, {"time", "color"}, ctx);
            keyOk = Required(key, "time", k.time, ctx) && keyOk;
            if (const auto c = key.find("color"); c == key.end()) {
              keyOk = ctx.Fail("missing \"color\"");
            } else {
              FieldContext::Segment colour(ctx, "color");
              keyOk = ReadColour(*c, k.colour, ctx) && keyOk;
            }
            ok = keyOk && ok;
          }
          ok = InOrder(colours.empty() ? 0.0f : colours.back().time, k.time, i, ctx) && ok;
          colours.push_back({glm::vec3(k.colour), k.time});
        }
      }
    }
    if (const auto it = json.find("alphaKeys"); it != json.end()) {
      FieldContext::Segment list(ctx, "alphaKeys");
      if (!it->is_array()) {
        ok = ctx.Fail("expected an array of {\"time\", \"alpha\"}");
      } else {
        for (std::size_t i = 0; i < it->size(); ++i) {
          const Json& key = (*it)[i];
          GradientAlphaKey k;
          {
            FieldContext::Segment segment(ctx, i);
            if (!key.is_object()) {
              ok = ctx.Fail("expected {\"time\", \"alpha\"}");
              continue;
            }
            RegisterKeyRecords();
            ok = FieldCodec<GradientAlphaKey>::Read(key, k, ctx) && ok;
          }
          ok = InOrder(alphas.empty() ? 0.0f : alphas.back().time, k.time, i, ctx) && ok;
          alphas.push_back(k);
        }
      }
    }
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
  AnimationTrack track;
  bool ok = OnlyKeys(json, {"path", "property", "interpolation", "keys"}, ctx);
  ok = Optional(json, "path", track.path, ctx) && ok;
  ok = Required(json, "property", track.property, ctx) && ok;
  ok = Optional(json, "interpolation", track.interpolation, ctx) && ok;
  const auto keys = json.find("keys");
  if (keys == json.end()) return ctx.Fail("missing \"keys\"");
  FieldContext::Segment list(ctx, "keys");
  if (!keys->is_array()) return ctx.Fail("expected an array of keys [time, [x, y, z]]");
  for (std::size_t i = 0; i < keys->size(); ++i) {
    TrackKey key;
    {
      FieldContext::Segment segment(ctx, i);
      ok = ReadTrackKey((*keys)[i], key, ctx) && ok;
    }
    ok = InOrder(track.keys.empty() ? 0.0f : track.keys.back().time, key.time, i, ctx) && ok;
    track.keys.push_back(key);
  }
  if (!ok) return false;
  out = std::move(track);
  return true;
}

}  // namespace duckrail
