// The quick reader behind ParseContentJson: one pass over the text straight into the document,
// without the general parser's per-character token buffers and per-event callbacks. It takes on
// only what it can read exactly as the general parser would; at anything else it stops, and the
// general parser reads the file and words the fault.
#include "engine/content/json_reader.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace duckrail::content {
namespace {

// Objects with more keys than this go to the general parser, which checks repeated keys in
// a tree; the quick reader compares each key with the ones before it.
constexpr std::size_t kMaxQuickKeys = 64;

// A number with a fraction or an exponent, read exactly; false when it is out of the double's
// range. A standard library without the floating-point from_chars (the browser build's
// libc++) reads it with strtod from a terminated copy.
bool ReadDouble(const char* start, const char* end, double& value) {
#if defined(__cpp_lib_to_chars)
  const auto [stop, error] = std::from_chars(start, end, value);
  return error == std::errc() && stop == end;
#else
  const std::string text(start, end);
  char* stop = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &stop);
  return errno != ERANGE && stop == text.c_str() + text.size();
#endif
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsContinuation(unsigned char c, unsigned char low = 0x80, unsigned char high = 0xBF) {
  return c >= low && c <= high;
}

// The length of the well-formed UTF-8 sequence at `p` (a lead byte of 0x80 or more), or 0.
std::size_t Utf8Length(const unsigned char* p, const unsigned char* end) {
  const unsigned char lead = p[0];
  const std::size_t left = static_cast<std::size_t>(end - p);
  if (lead >= 0xC2 && lead <= 0xDF) return left >= 2 && IsContinuation(p[1]) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (left < 3 || !IsContinuation(p[2])) return 0;
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return IsContinuation(p[1], low, high) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (left < 4 || !IsContinuation(p[2]) || !IsContinuation(p[3])) return 0;
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return IsContinuation(p[1], low, high) ? 4 : 0;
  }
  return 0;
}

class QuickReader {
 public:
  QuickReader(std::string_view text, int maxDepth)
      : at_(text.data()), end_(text.data() + text.size()), maxDepth_(maxDepth) {}

  bool Document(Json& out) {
    SkipSpace();
    if (!Value(out, 0)) return false;
    SkipSpace();
    return at_ == end_;
  }

 private:
  void SkipSpace() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  }

  bool Value(Json& out, int depth) {
    if (at_ == end_) return false;
    switch (*at_) {
      case '{':
        return Object(out, depth + 1);
      case '[':
        return Array(out, depth + 1);
      case '"': {
        std::string text;
        if (!String(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't':
        return Literal("true", Json(true), out);
      case 'f':
        return Literal("false", Json(false), out);
      case 'n':
        return Literal("null", Json(nullptr), out);
      default:
        return Number(out);
    }
  }

  bool Literal(std::string_view word, Json value, Json& out) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() ||
        std::string_view(at_, word.size()) != word) {
      return false;
    }
    at_ += word.size();
    out = std::move(value);
    return true;
  }

  // The general parser's number grammar and types: a whole number is unsigned, or signed when
  // it has a minus; anything with a fraction or an exponent is a double. Numbers past the
  // range of their type are left to the general parser.
  bool Number(Json& out) {
    const char* start = at_;
    if (*at_ == '-') ++at_;
    if (at_ == end_) return false;
    if (*at_ == '0') {
      ++at_;
    } else if (*at_ >= '1' && *at_ <= '9') {
      while (at_ != end_ && IsDigit(*at_)) ++at_;
    } else {
      return false;
    }
    bool whole = true;
    if (at_ != end_ && *at_ == '.') {
      whole = false;
      ++at_;
      if (at_ == end_ || !IsDigit(*at_)) return false;
      while (at_ != end_ && IsDigit(*at_)) ++at_;
    }
    if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
      whole = false;
      ++at_;
      if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
      if (at_ == end_ || !IsDigit(*at_)) return false;
      while (at_ != end_ && IsDigit(*at_)) ++at_;
    }
    if (whole && *start == '-') {
      std::int64_t value = 0;
      const auto [end, error] = std::from_chars(start, at_, value);
      if (error != std::errc() || end != at_) return false;
      out = value;
    } else if (whole) {
      std::uint64_t value = 0;
      const auto [end, error] = std::from_chars(start, at_, value);
      if (error != std::errc() || end != at_) return false;
      out = value;
    } else {
      double value = 0.0;
      if (!ReadDouble(start, at_, value) || !std::isfinite(value)) return false;
      out = value;
    }
    return true;
  }

  // Plain characters, well-formed UTF-8 and the one-letter escapes; \u escapes go to the
  // general parser.
  bool String(std::string& out) {
    ++at_;
    const char* run = at_;
    while (at_ != end_) {
      const auto c = static_cast<unsigned char>(*at_);
      if (c == '"') {
        out.append(run, at_);
        ++at_;
        return true;
      }
      if (c == '\\') {
        out.append(run, at_);
        if (++at_ == end_) return false;
        switch (*at_) {
          case '"':
          case '\\':
          case '/':
            out += *at_;
            break;
          case 'b':
            out += '\b';
            break;
          case 'f':
            out += '\f';
            break;
          case 'n':
            out += '\n';
            break;
          case 'r':
            out += '\r';
            break;
          case 't':
            out += '\t';
            break;
          default:
            return false;
        }
        run = ++at_;
      } else if (c < 0x20) {
        return false;
      } else if (c < 0x80) {
        ++at_;
      } else {
        const std::size_t length = Utf8Length(reinterpret_cast<const unsigned char*>(at_),
                                              reinterpret_cast<const unsigned char*>(end_));
        if (length == 0) return false;
        at_ += length;
      }
    }
    return false;
  }

  // Past an opening bracket and the space after it, at `depth`; `closed` when the closing
  // bracket follows at once (taken too). False when that nests too deep.
  bool Open(char close, int depth, bool& closed) {
    if (depth > maxDepth_) return false;
    ++at_;
    SkipSpace();
    closed = at_ != end_ && *at_ == close;
    if (closed) ++at_;
    return true;
  }

  // After a member or an element: the closing bracket (`closed`), or a comma and the space after
  // it; false for anything else.
  bool After(char close, bool& closed) {
    SkipSpace();
    if (at_ == end_) return false;
    closed = *at_ == close;
    if (!closed && *at_ != ',') return false;
    ++at_;
    if (!closed) SkipSpace();
    return true;
  }

  bool Object(Json& out, int depth) {
    bool closed = false;
    if (!Open('}', depth, closed)) return false;
    const std::size_t first = members_.size();
    while (!closed) {
      if (at_ == end_ || *at_ != '"' || members_.size() - first >= kMaxQuickKeys) return false;
      std::string key;
      if (!String(key)) return false;
      for (std::size_t i = first; i < members_.size(); ++i) {
        if (members_[i].first == key) return false;
      }
      SkipSpace();
      if (at_ == end_ || *at_ != ':') return false;
      ++at_;
      SkipSpace();
      Json value;
      if (!Value(value, depth)) return false;
      members_.emplace_back(std::move(key), std::move(value));
      if (!After('}', closed)) return false;
    }
    out = Json::object();
    auto& object = out.get_ref<Json::object_t&>();
    object.reserve(members_.size() - first);
    for (std::size_t i = first; i < members_.size(); ++i) {
      object.emplace_back(std::move(members_[i].first), std::move(members_[i].second));
    }
    members_.resize(first);
    return true;
  }

  bool Array(Json& out, int depth) {
    bool closed = false;
    if (!Open(']', depth, closed)) return false;
    const std::size_t first = items_.size();
    while (!closed) {
      Json value;
      if (!Value(value, depth)) return false;
      items_.push_back(std::move(value));
      if (!After(']', closed)) return false;
    }
    out = Json::array();
    auto& array = out.get_ref<Json::array_t&>();
    array.reserve(items_.size() - first);
    for (std::size_t i = first; i < items_.size(); ++i) array.push_back(std::move(items_[i]));
    items_.resize(first);
    return true;
  }

  const char* at_;
  const char* end_;
  int maxDepth_;
  // The members and elements of the open objects and arrays, innermost last; each container
  // takes its own off the end when it closes, sized once.
  std::vector<std::pair<std::string, Json>> members_;
  std::vector<Json> items_;
};

}  // namespace

bool ReadPlainJson(std::string_view text, int maxDepth, Json& out) {
  QuickReader reader(text, maxDepth);
  Json document;
  if (!reader.Document(document)) return false;
  out = std::move(document);
  return true;
}

}  // namespace duckrail::content
