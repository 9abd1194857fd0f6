/*
 * Writes a recorded session as text, reads it back, and makes the fingerprint that ties a
 * recording to its content tree. Parsing runs strictly in file order: a line reader hands split
 * lines to one function for the versions, one for the run settings and one for the events, and the
 * first line that does not fit ends it with a one-line reason. Events are checked against the
 * frame count, so the settings must be read before them. The result is gathered in a local Replay
 * and handed over after the "end" line, so a failed parse leaves the caller's object as it was.
 */
#include "autoplay/replay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <iterator>
#include <sstream>

#include <fmt/format.h>

#include "game/level/level_loader.h"

#ifndef DUCKRAIL_VERSION
// The fallback is itself a valid name for IsName, so a replay written with it can be read back.
#define DUCKRAIL_VERSION "unknown"
#endif

namespace duckrail {

namespace {

constexpr std::string_view kMagic = "duckrail-replay";
/// Bounds that keep a hostile file from asking for absurd amounts of work or memory.
constexpr std::int64_t kMaxFrames = 100'000'000;
constexpr std::int64_t kMaxEvents = 10'000'000;
// Applied to x and y separately and to either sign.
constexpr float kMaxCoordinate = 1e6f;

struct KindName {
  InputEvent::Kind kind;
  std::string_view name;
};
constexpr KindName kKinds[] = {
    {InputEvent::Kind::MouseDown, "mouse-down"},
    {InputEvent::Kind::MouseUp, "mouse-up"},
    {InputEvent::Kind::MouseMove, "mouse-move"},
    {InputEvent::Kind::TouchDown, "touch-down"},
    {InputEvent::Kind::TouchMove, "touch-move"},
    {InputEvent::Kind::TouchUp, "touch-up"},
    {InputEvent::Kind::TouchCancel, "touch-cancel"},
    {InputEvent::Kind::KeyDown, "key-down"},
    {InputEvent::Kind::KeyUp, "key-up"},
};

// Searches the same table that ReadEvent uses, so both directions agree. A kind without a row
// there is written as "mouse-move", so a new kind needs its row to survive a round trip.
std::string_view KindToName(InputEvent::Kind kind) {
  for (const KindName& k : kKinds) {
    if (k.kind == kind) return k.name;
  }
  return "mouse-move";
}

// Splits at each single space, so "a  b" gives "a", "" and "b", while a trailing space adds no
// field. An empty line gives no fields at all, which is why callers test for that before reading
// the first one. The results are views into `line` and live no longer than its text.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  while (!line.empty()) {
    const std::size_t end = line.find(' ');
    fields.push_back(line.substr(0, end));
    if (end == std::string_view::npos) break;
    line.remove_prefix(end + 1);
  }
  return fields;
}

template <typename T>
bool ReadInt(std::string_view s, T& out) {
  if (s.empty()) return false;
  // The whole text has to be used up: "12x" fails, and so do a leading space, a "+", a number too
  // large for T, and a minus sign when T is unsigned.
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && ptr == s.data() + s.size();
}

bool ReadFloat(std::string_view s, float& out) {
  // The length limit keeps the copy below short; strtof needs the copy because a view has no
  // terminating zero.
  if (s.empty() || s.size() > 64) return false;
  const std::string text(s);
  char* end = nullptr;
  out = std::strtof(text.c_str(), &end);
  // strtof also accepts "inf" and "nan" and turns an overflow into infinity; the finite test
  // refuses them all. `out` has been written even when this returns false.
  return end == text.c_str() + text.size() && std::isfinite(out);
}

/// The longest line a replay has: an event line with the widest numbers is under 100 bytes.
constexpr std::size_t kLongestLine = 256;

/// The reader: takes the text a line at a time from a stream, so that a large file costs only
/// its events in memory; knows the line it is on, for the messages.
class Reader {
 public:
  // Reads one line ahead, so that Done and Peek can answer without consuming anything.
  explicit Reader(std::istream& in) : in_(in) { Advance(); }

  bool Done() const { return !hasLine_; }
  /// A line too long to be a replay's ended the reading.
  bool Overlong() const { return overlong_; }
  /// The next line's fields, which must start with `key` and have `count` fields in all.
  bool Expect(std::string_view key, std::size_t count, std::vector<std::string_view>& fields,
              std::string& error) {
    // Done is true both at the end of the text and after an overlong line, so the message has to
    // tell them apart. `next_` counts the lines already taken: with 3 taken, the bad line is
    // number 4.
    if (Done()) {
      error = overlong_ ? fmt::format("line {} is too long for a replay", next_ + 1)
                        : fmt::format("the file ends before its \"{}\" line", key);
      return false;
    }
    // The line is consumed even when it does not match, so `next_` is now that line's own number.
    fields = Take();
    if (fields.empty() || fields[0] != key || fields.size() != count) {
      error = fmt::format("line {}: expected \"{}\" with {} value(s)", next_, key, count - 1);
      return false;
    }
    return true;
  }
  /// The next line if it starts with `key`.
  bool Peek(std::string_view key) const {
    // Compares the whole first field, so a line starting "saved" does not match "save".
    if (Done()) return false;
    const std::string_view line = line_;
    return line.substr(0, line.find(' ')) == key;
  }
  /// The next line's fields; they stay valid until the following Take.
  std::vector<std::string_view> Take() {
    // The text moves to `taken_` first because Advance clears `line_`, and the views returned
    // below must point at text that stays put until the next Take.
    taken_ = std::move(line_);
    Advance();
    ++next_;
    return Fields(taken_);
  }
  std::size_t LineNumber() const { return next_; }
  // Consumes what is left. Empty lines are allowed, and an overlong line is refused by the last
  // test, since it ends the loop just as the end of the text does.
  bool RestIsBlank() {
    while (!Done()) {
      if (!line_.empty()) return false;
      Advance();
    }
    return !overlong_;
  }

 private:
  // Reads the next line into `line_` (a final line break is optional; "\r\n" is accepted).
  void Advance() {
    // Cleared up front, so that both early returns below leave the reader in the Done state.
    hasLine_ = false;
    line_.clear();
    int c = 0;
    // Tells an empty line, where a line break was read, from the end of the text, so that a final
    // line break does not produce one more blank line.
    bool any = false;
    while ((c = in_.get()) != std::char_traits<char>::eof()) {
      any = true;
      if (c == '\n') break;
      // Tested before the character is added: 256 characters fit and the 257th ends the reading,
      // so a file without line breaks cannot fill the memory.
      if (line_.size() >= kLongestLine) {
        overlong_ = true;
        return;
      }
      line_ += static_cast<char>(c);
    }
    if (!any) return;
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    hasLine_ = true;
  }

  std::istream& in_;
  std::string line_;
  std::string taken_;
  bool hasLine_ = false;
  bool overlong_ = false;
  std::size_t next_ = 0;
};

/// Names and versions: letters, digits and ". _ + -" only, so that they print as one clean line.
bool IsName(std::string_view s) {
  // Keeping spaces out also matters for the format, where a space would split the name into two
  // fields.
  if (s.empty() || s.size() > 64) return false;
  for (char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '+' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Always returns false, so that a reader can set its reason and leave in one statement.
bool Fail(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

/// The first lines: the magic and format, the game version, the content fingerprint.
bool ReadVersions(Reader& in, Replay& r, std::string& error) {
  std::vector<std::string_view> f;
  // The reader's own message is replaced: whatever is wrong with this line, an empty file
  // included, means that the text is no replay.
  if (!in.Expect(kMagic, 2, f, error)) return Fail(error, "not a duckrail replay");
  int format = 0;
  if (!ReadInt(f[1], format)) return Fail(error, "line 1: the format version is not a number");
  // Checked before the other lines are read, since another format may lay them out differently.
  if (format != Replay::kFormatVersion) {
    return Fail(error, fmt::format("replay format {} (this game reads format {})", format,
                                   Replay::kFormatVersion));
  }
  if (!in.Expect("game", 2, f, error)) return false;
  if (!IsName(f[1])) return Fail(error, "line 2: the game version is not a version");
  r.gameVersion = std::string(f[1]);
  if (!in.Expect("content", 2, f, error)) return false;
  if (!IsName(f[1])) return Fail(error, "line 3: the content fingerprint is not one");
  r.content = std::string(f[1]);
  return true;
}

/// How the run is set up: the seed, the frame time, the start scene, the save lines, the run
/// and frame counts.
bool ReadRunSettings(Reader& in, Replay& r, std::string& error) {
  std::vector<std::string_view> f;
  if (!in.Expect("seed", 2, f, error)) return false;
  if (!ReadInt(f[1], r.seed)) return Fail(error, "the seed is not a 32-bit unsigned number");
  if (!in.Expect("frame-time", 2, f, error)) return false;
  // ReadFloat has already refused NaN, which would slip through both comparisons here.
  if (!ReadFloat(f[1], r.frameTime) || r.frameTime <= 0.0f || r.frameTime > 1.0f) {
    return Fail(error, "the frame time is not a number of seconds in (0, 1]");
  }
  if (!in.Expect("start", 2, f, error)) return false;
  if (!ReadInt(f[1], r.startScene) || r.startScene < 0 || r.startScene > LevelLoader::kLevelCount) {
    return Fail(error, fmt::format("the start scene is not a scene number from 0 to {}",
                                   LevelLoader::kLevelCount));
  }
  // Zero or more lines. The loop stops at the first line with another key, which must then be
  // "runs".
  while (in.Peek("save")) {
    f = in.Take();
    int value = 0;
    if (f.size() != 3 || !IsName(f[1]) || !ReadInt(f[2], value)) {
      return Fail(error,
                  fmt::format("line {}: a save line is \"save KEY NUMBER\"", in.LineNumber()));
    }
    // A key given twice keeps its last value.
    r.save[std::string(f[1])] = value;
  }
  if (!in.Expect("runs", 2, f, error)) return false;
  if (!ReadInt(f[1], r.runs) || r.runs < 1) return Fail(error, "the run count is not positive");
  if (!in.Expect("frames", 2, f, error)) return false;
  // This count is also the exclusive upper bound for the event frames read later.
  if (!ReadInt(f[1], r.frames) || r.frames < 1 || r.frames > kMaxFrames) {
    return Fail(error, "the frame count is out of range");
  }
  return true;
}

/// One event line "FRAME KIND ID X Y" (line number `line`), in order after `lastFrame` and
/// before the replay's last frame.
bool ReadEvent(const std::vector<std::string_view>& f, std::size_t line, std::int64_t lastFrame,
               std::int64_t frames, ReplayEvent& e, std::string& error) {
  // The field count is tested first, so the indexing after it stays in range. Values go straight
  // into `e`, which may be half filled on failure; the caller then drops it.
  if (f.size() != 5 || !ReadInt(f[0], e.frame) || !ReadInt(f[2], e.event.id) ||
      !ReadFloat(f[3], e.event.position.x) || !ReadFloat(f[4], e.event.position.y)) {
    return Fail(error, fmt::format("line {}: an event is \"FRAME KIND ID X Y\"", line));
  }
  bool known = false;
  for (const KindName& k : kKinds) {
    if (k.name == f[1]) {
      e.event.kind = k.kind;
      known = true;
    }
  }
  if (!known) return Fail(error, fmt::format("line {}: unknown event kind", line));
  // Equal frames are allowed, as one frame can hold several events. With 10 frames the last valid
  // one is 9.
  if (e.frame < lastFrame || e.frame >= frames) {
    return Fail(error, fmt::format("line {}: frame out of order or beyond the last", line));
  }
  if (std::abs(e.event.position.x) > kMaxCoordinate ||
      std::abs(e.event.position.y) > kMaxCoordinate) {
    return Fail(error, fmt::format("line {}: position out of range", line));
  }
  return true;
}

/// The "events" count line and that many event lines.
bool ReadEvents(Reader& in, Replay& r, std::string& error) {
  std::vector<std::string_view> f;
  std::int64_t count = 0;
  if (!in.Expect("events", 2, f, error)) return false;
  if (!ReadInt(f[1], count) || count < 0 || count > kMaxEvents) {
    return Fail(error, "the event count is out of range");
  }
  // The count is a mere claim until the lines are read, so at most 65536 places are reserved
  // ahead; a longer list grows as its events arrive.
  r.events.reserve(static_cast<std::size_t>(std::min<std::int64_t>(count, 1 << 16)));
  // Starting at 0 makes the order test refuse negative frames as well.
  std::int64_t lastFrame = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    if (in.Done()) {
      if (in.Overlong())
        return Fail(error, fmt::format("line {} is too long for a replay", in.LineNumber() + 1));
      return Fail(error, fmt::format("the file ends after {} of {} events", i, count));
    }
    f = in.Take();
    ReplayEvent e;
    if (!ReadEvent(f, in.LineNumber(), lastFrame, r.frames, e, error)) return false;
    lastFrame = e.frame;
    r.events.push_back(e);
  }
  return true;
}

}  // namespace

const char* GameVersion() {
  return DUCKRAIL_VERSION;
}

std::string ContentFingerprint(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) files.push_back(fs::relative(it->path(), dir, ec));
  }
  // A directory walk has no fixed order; sorting gives the same fingerprint for the same tree
  // wherever it is taken.
  std::sort(files.begin(), files.end());
  std::uint64_t hash = 0xcbf29ce484222325ull;
  auto mix = [&hash](std::string_view bytes) {
    // FNV-1a over 64 bits. The bytes are taken as unsigned, because a sign-extended one would
    // change the upper bits of the hash too.
    for (unsigned char c : bytes) {
      hash ^= c;
      hash *= 0x100000001b3ull;
    }
  };
  for (const fs::path& file : files) {
    // The generic form uses forward slashes on all platforms, so the same file hashes the same.
    const std::string name = file.generic_string();
    mix(name);
    // The length is given because the literal alone would make an empty view. The zero byte ends
    // the name.
    mix(std::string_view("\0", 1));
    std::ifstream in(dir / file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size goes in before the bytes, so that content moved from the end of one file to the
    // start of the next changes the input.
    mix(fmt::format("{}:", bytes.size()));
    mix(bytes);
  }
  return fmt::format("{:016x}", hash);
}

std::string FormatReplay(const Replay& r) {
  std::string out = fmt::format("{} {}\n", kMagic, Replay::kFormatVersion);
  // The order of the lines here is the order the parser expects. Nine significant digits are
  // enough for any float to read back unchanged.
  out += fmt::format("game {}\ncontent {}\nseed {}\nframe-time {:.9g}\nstart {}\n", r.gameVersion,
                     r.content, r.seed, r.frameTime, r.startScene);
  // The map is walked in key order, so equal replays give equal text.
  for (const auto& [key, value] : r.save) out += fmt::format("save {} {}\n", key, value);
  out += fmt::format("runs {}\nframes {}\nevents {}\n", r.runs, r.frames, r.events.size());
  for (const ReplayEvent& e : r.events) {
    out += fmt::format("{} {} {} {:.9g} {:.9g}\n", e.frame, KindToName(e.event.kind), e.event.id,
                       e.event.position.x, e.event.position.y);
  }
  out += "end\n";
  return out;
}

bool ParseReplay(std::string_view text, Replay& replay, std::string& error) {
  std::istringstream stream{std::string(text)};
  return ParseReplay(stream, replay, error);
}

bool ParseReplay(std::istream& stream, Replay& replay, std::string& error) {
  Replay r;
  Reader in(stream);
  // The short circuit keeps the order and stops at the first failure, whose reason is already in
  // `error`.
  if (!ReadVersions(in, r, error) || !ReadRunSettings(in, r, error) || !ReadEvents(in, r, error))
    return false;
  std::vector<std::string_view> f;
  if (!in.Expect("end", 1, f, error)) return false;
  if (!in.RestIsBlank()) return Fail(error, "text after the \"end\" line");
  // To the line reader a failed read looks like the end of the text, so the stream itself is asked
  // before the result is accepted.
  if (stream.bad()) return Fail(error, "cannot be read");
  replay = std::move(r);
  return true;
}

bool CheckReplayMatches(const Replay& replay, std::string_view gameVersion,
                        std::string_view content, std::string& error) {
  // Both comparisons are exact. The version comes first, so it is the reason given when both
  // differ.
  if (replay.gameVersion != gameVersion) {
    return Fail(error, fmt::format("recorded by duckrail {} (this is {})", replay.gameVersion,
                                   gameVersion));
  }
  if (replay.content != content) {
    return Fail(error, fmt::format("recorded with other content ({}; this game's is {})",
                                   replay.content, content));
  }
  return true;
}

}  // namespace duckrail
