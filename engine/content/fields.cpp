/*
 * Turns parsed JSON values into C++ field values and reports each problem with its file and JSON
 * path. A record is read by looking up its field table in a shared registry and handing each
 * member to its field, which leads to the codec for that type. While a member or element is being
 * read, a path segment sits on the context, so a fault raised deep inside still names the exact
 * spot. Codecs signal failure by returning the false that Fail gives them, and loops over members
 * carry on after a fault so that one pass can report several.
 */
#include "engine/content/fields.h"

#include <cmath>
#include <limits>

#include "engine/content/component_types.h"
#include "engine/core/log.h"
#include "engine/core/math.h"

namespace duckrail {

// Builds a line such as "a.json: /size: expected a number". With no fault list set the message is
// dropped, but the result is still false, so callers can return it directly.
bool FieldContext::Fail(std::string_view message) {
  if (faults_) faults_->push_back(file_ + ": " + Path() + ": " + std::string(message));
  return false;
}

namespace {

// Fault lines show at most this much of one path segment (a key can be a whole file long).
constexpr std::size_t kMaxShownSegment = 80;

// The separator comes first, so joined segments give "/a/b" with no trailing slash. A
// 100-character segment shows as its first 80 characters plus "...".
void AppendSegment(std::string& path, std::string_view segment) {
  path += '/';
  if (segment.size() <= kMaxShownSegment) {
    path += segment;
  } else {
    path += segment.substr(0, kMaxShownSegment);
    path += "...";
  }
}

}  // namespace

JsonPath JsonPath::Key(std::string_view key) const {
  return JsonPath(std::make_shared<const Step>(Step{step_, FieldContext::EscapeKey(key)}));
}

JsonPath JsonPath::Index(std::size_t index) const {
  return JsonPath(std::make_shared<const Step>(Step{step_, std::to_string(index)}));
}

// Steps link only from child to parent, so the walk collects segments from the leaf up and then
// appends them in reverse. The collected pointers stay valid because this path keeps the whole
// chain alive.
std::string JsonPath::String() const {
  std::vector<const std::string*> segments;
  for (const Step* s = step_.get(); s != nullptr; s = s->parent.get()) {
    segments.push_back(&s->segment);
  }
  if (segments.empty()) return "/";
  std::string path;
  for (auto it = segments.rbegin(); it != segments.rend(); ++it) AppendSegment(path, **it);
  return path;
}

std::string FieldContext::Path() const {
  std::string path = basePath_.String();
  // The root prints as "/", which would turn the first segment into "//children", so it is cleared
  // here and put back only if nothing follows.
  if (path == "/") path.clear();
  for (const std::string& s : segments_) AppendSegment(path, s);
  return path.empty() ? "/" : path;
}

// Uses the JSON Pointer escapes, so a slash inside a key cannot pass for a path separator: "a/b~c"
// becomes "a~1b~0c".
std::string FieldContext::EscapeKey(std::string_view key) {
  if (key.find_first_of("~/") == std::string_view::npos) return std::string(key);
  std::string out;
  out.reserve(key.size());
  for (char c : key) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

bool detail::CheckNumber(double value, const FieldLimits& limits, FieldContext& ctx) {
  // Both bounds are inclusive. NaN fails both comparisons and so ends up as a fault too.
  if (value >= limits.min && value <= limits.max) return true;
  return ctx.Fail(fmt::format("expected a number from {:g} to {:g}", limits.min, limits.max));
}

const ContentField* RecordInfo::FindField(std::string_view field) const {
  for (const auto& f : fields) {
    if (f->name == field) return f.get();
  }
  return nullptr;
}

RecordRegistry& RecordRegistry::Instance() {
  // Built on first use, so record types can register from static initialisers in any source file,
  // whatever order those run in.
  static RecordRegistry registry;
  return registry;
}

// The name counts only when the entry is created; a later call for the same type returns the
// existing entry unchanged. Entries are held by pointer, so the returned reference stays valid
// while the list grows.
RecordInfo& RecordRegistry::Entry(std::type_index type, std::string name) {
  for (auto& r : records_) {
    if (r->type == type) return *r;
  }
  auto info = std::make_unique<RecordInfo>();
  info->name = std::move(name);
  info->type = type;
  records_.push_back(std::move(info));
  return *records_.back();
}

const RecordInfo* RecordRegistry::Find(std::type_index type) const {
  for (const auto& r : records_) {
    if (r->type == type) return r.get();
  }
  return nullptr;
}

bool ReadRecord(std::type_index type, void* out, const Json& json, FieldContext& ctx) {
  const RecordInfo* info = RecordRegistry::Instance().Find(type);
  if (!info) return ctx.Fail(std::string("the field type ") + type.name() + " has no field table");
  if (!json.is_object()) return ctx.Fail("expected an object of " + info->name + " fields");
  bool ok = true;
  for (auto it = json.begin(); it != json.end(); ++it) {
    // Lives for one loop turn: faults from this member carry its key, while the missing-field
    // faults below are reported at the record's own path.
    FieldContext::Segment segment(ctx, it.key());
    const ContentField* field = info->FindField(it.key());
    if (!field) {
      ok = ctx.Fail("unknown field of " + info->name);
      continue;
    }
    // Read stands before "&& ok" so that it still runs after an earlier fault. Members that read
    // well stay written in the record even when the result is false.
    ok = field->Read(out, it.value(), ctx) && ok;
  }
  for (const auto& field : info->fields) {
    if (field->required && !json.contains(field->name)) {
      ok = ctx.Fail("missing \"" + field->name + "\"");
    }
  }
  return ok;
}

// Searches from the most derived type towards its bases, so a derived field hides a base field of
// the same name. The first match ends the search, giving null if it is not a ContentField.
const ContentField* FindContentField(const TypeInfo& type, std::string_view name) {
  for (const TypeInfo* t = &type; t; t = t->base) {
    for (const auto& f : t->fields) {
      if (f->name == name) return dynamic_cast<const ContentField*>(f.get());
    }
  }
  return nullptr;
}

bool FieldCodec<bool>::Read(const Json& json, bool& out, FieldContext& ctx) {
  if (!json.is_boolean()) return ctx.Fail("expected true or false");
  out = json.get<bool>();
  return true;
}

namespace {

// Callers must pass lo <= 0 <= hi, since the unsigned branch checks only the upper bound. On
// failure out may already have been overwritten.
bool ReadInteger(const Json& json, std::int64_t& out, std::int64_t lo, std::int64_t hi,
                 FieldContext& ctx) {
  // Must come before the signed test, which is also true for unsigned values; reading 2^63 or more
  // as signed would wrap to a negative number.
  if (json.is_number_unsigned()) {
    const auto u = json.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(hi)) return ctx.Fail("the number is out of range");
    out = static_cast<std::int64_t>(u);
    return true;
  }
  if (json.is_number_integer()) {
    out = json.get<std::int64_t>();
  } else if (json.is_number_float()) {
    const double d = json.get<double>();
    // Accepts 3.0 but not 3.5. Infinity equals its own floor, so it needs the separate finite
    // test.
    if (std::floor(d) != d || !std::isfinite(d)) return ctx.Fail("expected a whole number");
    // Stays just inside the 64-bit range (about 9.22e18), because casting a double beyond that
    // range is undefined.
    if (d < -9.2e18 || d > 9.2e18) return ctx.Fail("the number is out of range");
    out = static_cast<std::int64_t>(d);
  } else {
    return ctx.Fail("expected a whole number");
  }
  if (out < lo || out > hi) return ctx.Fail("the number is out of range");
  return true;
}

// Whether a number from a file is a float the game can compute with (not infinite, not beyond
// the float range).
bool FitsFloat(double value) {
  return std::isfinite(value) && std::abs(value) <= std::numeric_limits<float>::max();
}

// Checks every element before storing the first, so out is untouched on failure.
template <int N, typename V>
bool ReadNumbers(const Json& json, V& out, FieldContext& ctx) {
  static const std::string kExpected = "expected an array of " + std::to_string(N) + " numbers";
  if (!json.is_array() || json.size() != N) return ctx.Fail(kExpected);
  for (int i = 0; i < N; ++i) {
    if (!json[i].is_number()) return ctx.Fail(kExpected);
    if (!FitsFloat(json[i].get<double>())) return ctx.Fail("expected finite numbers");
  }
  for (int i = 0; i < N; ++i) out[i] = json[i].get<float>();
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool FieldCodec<int>::Read(const Json& json, int& out, FieldContext& ctx) {
  std::int64_t v = 0;
  if (!ReadInteger(json, v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), ctx))
    return false;
  out = static_cast<int>(v);
  return true;
}

bool FieldCodec<std::int64_t>::Read(const Json& json, std::int64_t& out, FieldContext& ctx) {
  return ReadInteger(json, out, std::numeric_limits<std::int64_t>::min(),
                     std::numeric_limits<std::int64_t>::max(), ctx);
}

bool FieldCodec<float>::Read(const Json& json, float& out, FieldContext& ctx) {
  if (!json.is_number()) return ctx.Fail("expected a number");
  // Tested as a double: 1e39 is finite there but too large for a float.
  if (!FitsFloat(json.get<double>())) return ctx.Fail("expected a finite number");
  out = json.get<float>();
  return true;
}

bool FieldCodec<double>::Read(const Json& json, double& out, FieldContext& ctx) {
  if (!json.is_number()) return ctx.Fail("expected a number");
  if (!std::isfinite(json.get<double>())) return ctx.Fail("expected a finite number");
  out = json.get<double>();
  return true;
}

bool FieldCodec<std::string>::Read(const Json& json, std::string& out, FieldContext& ctx) {
  if (!json.is_string()) return ctx.Fail("expected a string");
  out = json.get<std::string>();
  return true;
}

bool FieldCodec<glm::vec2>::Read(const Json& json, glm::vec2& out, FieldContext& ctx) {
  return ReadNumbers<2>(json, out, ctx);
}

bool FieldCodec<glm::vec3>::Read(const Json& json, glm::vec3& out, FieldContext& ctx) {
  return ReadNumbers<3>(json, out, ctx);
}

bool FieldCodec<glm::vec4>::Read(const Json& json, glm::vec4& out, FieldContext& ctx) {
  if (json.is_string()) {
    const std::string& s = json.get_ref<const std::string&>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      // Alpha starts at 1, so the six-digit form gives an opaque colour.
      glm::vec4 colour(1.0f);
      bool ok = true;
      for (std::size_t i = 1, c = 0; i < s.size(); i += 2, ++c) {
        const int hi = HexDigit(s[i]);
        const int lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) ok = false;
        // For "#ff8000", "80" is 8 * 16 + 0 = 128, giving about 0.502 for green. A bad digit
        // yields a meaningless value here, but ok is then false and the local colour is dropped.
        colour[static_cast<int>(c)] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      if (ok) {
        out = colour;
        return true;
      }
    }
    return ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
  }
  // Repeats the shape test of ReadNumbers so that the message can mention the colour form as well.
  if (!json.is_array() || json.size() != 4)
    return ctx.Fail("expected an array of 4 numbers or a colour \"#rrggbb\"");
  return ReadNumbers<4>(json, out, ctx);
}

bool FieldCodec<glm::quat>::Read(const Json& json, glm::quat& out, FieldContext& ctx) {
  glm::vec3 degrees(0.0f);
  if (!json.is_array() || json.size() != 3)
    return ctx.Fail("expected an array of 3 numbers (Euler degrees)");
  if (!ReadNumbers<3>(json, degrees, ctx)) return false;
  out = Euler(degrees);
  return true;
}

bool ReadLayer(const Json& json, int& out, FieldContext& ctx) {
  if (json.is_string()) {
    const int layer = Layers::NameToLayer(json.get_ref<const std::string&>());
    if (layer < 0)
      return ctx.Fail("unknown layer name \"" + Shorten(json.get_ref<const std::string&>()) + "\"");
    out = layer;
    return true;
  }
  // Floats are refused here, so 3.0 is not a layer even though an int field would take it.
  if (json.is_number_integer() || json.is_number_unsigned()) {
    const auto v = json.get<std::int64_t>();
    if (v < 0 || v > 31) return ctx.Fail("expected a layer 0-31");
    out = static_cast<int>(v);
    return true;
  }
  return ctx.Fail("expected a layer number 0-31 or a layer name");
}

bool FieldCodec<LayerMask>::Read(const Json& json, LayerMask& out, FieldContext& ctx) {
  // A bare number is the mask itself, while numbers inside an array are layer indices: 5 and [0,
  // 2] both select layers 0 and 2.
  if (json.is_number_unsigned() || json.is_number_integer()) {
    const auto v = json.get<std::int64_t>();
    if (v < 0 || v > 0xFFFFFFFFll) return ctx.Fail("expected a 32-bit layer mask");
    out.value = static_cast<std::uint32_t>(v);
    return true;
  }
  if (!json.is_array())
    return ctx.Fail("expected a mask number or an array of layer numbers or names");
  LayerMask mask = LayerMask::None();
  bool ok = true;
  for (std::size_t i = 0; i < json.size(); ++i) {
    FieldContext::Segment segment(ctx, i);
    int layer = 0;
    if (ReadLayer(json[i], layer, ctx)) {
      // Repeated layers do no harm, and an empty array leaves the mask at None.
      mask.value |= 1u << static_cast<unsigned>(layer);
    } else {
      ok = false;
    }
  }
  // Stored only when every element was good, so a fault leaves the previous mask in place.
  if (ok) out = mask;
  return ok;
}

}  // namespace duckrail
