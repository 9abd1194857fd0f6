/*
 * Builds the settings record in layers: the shipped JSON file, then an override file in the data
 * directory, then environment variables, each replacing just the fields it sets. The `kFields`
 * table drives all of them, tying a name to a member whose type decides how the value is read.
 * Problems never stop a load; they are gathered as fault strings, and the run-wide `Load` logs
 * each distinct one once. `SetDataDirectory` has to come before that `Load` for the override file
 * to be found. `CheckShipped` reuses the same reading steps for the content check.
 */
#include "game/services/orvanta_settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/content/content.h"
#include "engine/content/templates.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/run_state.h"

// The process environment, as POSIX has programs declare it.
extern "C" char** environ;

namespace duckrail {
namespace {

namespace fs = std::filesystem;
using SettingsJson = nlohmann::ordered_json;

using Member = std::variant<bool OrvantaSettings::*, std::string OrvantaSettings::*>;

// The variant's alternative carries the setting's type, so a new bool or string setting needs one
// row in `kFields` and no parsing code.
struct Field {
  std::string_view name;
  Member member;
};

// Every field, in the record's order.
const Field kFields[] = {
    {"version", &OrvantaSettings::version},
    {"useATTPopup", &OrvantaSettings::useATTPopup},
    {"usePushNotifications", &OrvantaSettings::usePushNotifications},
    {"useFacebook", &OrvantaSettings::useFacebook},
    {"facebookGameID", &OrvantaSettings::facebookGameID},
    {"useAnalytics", &OrvantaSettings::useAnalytics},
    {"iOSGameKey", &OrvantaSettings::iOSGameKey},
    {"iOSSecretKey", &OrvantaSettings::iOSSecretKey},
    {"androidGameKey", &OrvantaSettings::androidGameKey},
    {"androidSecretKey", &OrvantaSettings::androidSecretKey},
    {"useAttribution", &OrvantaSettings::useAttribution},
    {"attributionApiKey", &OrvantaSettings::attributionApiKey},
    {"playLocalVideos", &OrvantaSettings::playLocalVideos},
    {"playRemoteVideos", &OrvantaSettings::playRemoteVideos},
    {"useThumbnailAds", &OrvantaSettings::useThumbnailAds},
    {"iOSThumbnailAssetKey", &OrvantaSettings::iOSThumbnailAssetKey},
    {"iOSThumbnailAdUnitId", &OrvantaSettings::iOSThumbnailAdUnitId},
    {"androidThumbnailAssetKey", &OrvantaSettings::androidThumbnailAssetKey},
    {"androidThumbnailAdUnitId", &OrvantaSettings::androidThumbnailAdUnitId},
    {"useGdpr", &OrvantaSettings::useGdpr},
    {"useAds", &OrvantaSettings::useAds},
    {"adsSdkKey", &OrvantaSettings::adsSdkKey},
    {"iOSInterstitialAdUnitId", &OrvantaSettings::iOSInterstitialAdUnitId},
    {"iOSRewardedAdUnitId", &OrvantaSettings::iOSRewardedAdUnitId},
    {"iOSBannerAdUnitId", &OrvantaSettings::iOSBannerAdUnitId},
    {"androidInterstitialAdUnitId", &OrvantaSettings::androidInterstitialAdUnitId},
    {"androidRewardedAdUnitId", &OrvantaSettings::androidRewardedAdUnitId},
    {"androidBannerAdUnitId", &OrvantaSettings::androidBannerAdUnitId},
    {"instagramUserName", &OrvantaSettings::instagramUserName},
    {"twitterUserId", &OrvantaSettings::twitterUserId},
    {"creditsUrl", &OrvantaSettings::creditsUrl},
    {"privacyPolicyUrl", &OrvantaSettings::privacyPolicyUrl},
};

// Older deployments spelt the analytics switch "use<Something>Analytics". Such a key is read as
// `useAnalytics`, with one warning asking for the new name.
constexpr std::string_view kAnalyticsField = "useAnalytics";

// The size test demands at least one character between start and end: "useAnalytics" has 12,
// exactly 3 + 9, and fails, while "useXAnalytics" with 13 passes.
bool IsOlderAnalyticsKey(std::string_view name) {
  constexpr std::string_view kStart = "use";
  constexpr std::string_view kEnd = "Analytics";
  return name != kAnalyticsField && name.size() > kStart.size() + kEnd.size() &&
         name.starts_with(kStart) && name.ends_with(kEnd);
}

const Field* FindField(std::string_view name) {
  for (const Field& field : kFields) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

// The field under `name`, an older spelling included; `renamed` says it was one.
const Field* FindField(std::string_view name, bool& renamed) {
  renamed = false;
  // The exact name is tried first, so a field in the table can never be mistaken for an older
  // spelling.
  if (const Field* field = FindField(name)) return field;
  if (!IsOlderAnalyticsKey(name)) return nullptr;
  renamed = true;
  return FindField(kAnalyticsField);
}

std::string RenamedFault(std::string_view where, std::string_view name) {
  return std::string(where) + ": " + std::string(name) + " is now called " +
         std::string(kAnalyticsField) + "; its value was used, rename the key";
}

// The run's data directory, where a deployment's own settings file sits, and the faults the run
// has logged already (each is logged once, however often the record is loaded).
struct SettingsOfTheRun {
  // Empty means that no override file is looked for.
  std::string dir;
  std::set<std::string> logged;
};

// Returns a reference into the current run's state: `SetDataDirectory` writes through it and
// `Load` reads from it.
std::string& DataDirectory() {
  return RunState::Current().Get<SettingsOfTheRun>().dir;
}

fs::path ShippedFile(const std::string& contentDir) {
  return fs::path(contentDir) / "settings" / (std::string(OrvantaSettings::kName) + ".json");
}

// A settings file is a few kilobytes; anything far larger is no settings file of ours.
constexpr std::size_t kLargestFile = 64 * 1024;

// Reads a JSON object file; false (with a fault) when it exists but is not one. A missing file
// is no fault when `optional`.
bool ReadObject(const fs::path& file, bool optional, SettingsJson& out,
                std::vector<std::string>& faults) {
  // Tested apart from the check below so that an absent override file stays silent, while one that
  // exists but is unusable is still reported.
  if (optional && NothingAt(file)) return false;
  // A pipe would block the start, and a folder or a device holds no settings.
  if (std::string reason = NotAFileReason(file); !reason.empty()) {
    // Compares against the exact wording of `NotAFileReason`; if that text changes, the fault no
    // longer says "missing".
    faults.push_back(file.string() + ": " + (reason == "does not exist" ? "missing" : reason));
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    faults.push_back(file.string() + ": cannot be read");
    return false;
  }
  // The one extra byte detects an oversized file without reading all of it: 65,536 bytes are
  // accepted, while a longer file fills 65,537 and is refused.
  std::string text(kLargestFile + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Cuts the buffer to what was really read; otherwise the padding zeros would reach the parser.
  text.resize(static_cast<std::size_t>(in.gcount()));
  // A file shorter than the buffer sets the end and fail bits as a matter of course, so only `bad`
  // tells of a real read error.
  if (in.bad()) {
    faults.push_back(file.string() + ": cannot be read");
    return false;
  }
  if (text.size() > kLargestFile) {
    faults.push_back(file.string() + ": larger than " + std::to_string(kLargestFile / 1024) +
                     " KB, so not a settings file; it is not read");
    return false;
  }
  // Depth-limited: a hostile file cannot exhaust the stack.
  bool tooDeep = false;
  auto limit = [&](int d, SettingsJson::parse_event_t event, SettingsJson&) {
    if (event == SettingsJson::parse_event_t::object_start ||
        event == SettingsJson::parse_event_t::array_start) {
      // The outermost object has depth 0, so containers at depths 1 to 8 pass and one at depth 9
      // sets the flag. The flag then stays set and every later event is refused.
      if (d > 8) tooDeep = true;
    }
    return !tooDeep;
  };
  // The last argument turns exceptions off: broken JSON comes back as a discarded value, which the
  // next test catches.
  out = SettingsJson::parse(text, limit, false);
  if (tooDeep || out.is_discarded() || !out.is_object()) {
    faults.push_back(file.string() + ": expected a JSON object of settings");
    // Leaves no half-parsed document behind, since `Load` uses one `doc` for both files.
    out = SettingsJson();
    return false;
  }
  return true;
}

void Apply(const SettingsJson& doc, std::string_view source, OrvantaSettings& settings,
           std::vector<std::string>& faults) {
  // A file of thousands of stray keys is named by its first few, not line by line.
  constexpr int kUnknownShown = 10;
  int unknown = 0;
  // `ordered_json` keeps the file's order, so when two spellings of the analytics switch appear in
  // one file, the later one wins.
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    bool renamed = false;
    const Field* field = FindField(it.key(), renamed);
    if (!field) {
      // Counting goes on past the limit so that the closing line can give the rest: 25 unknown
      // keys yield 10 named faults and "15 more unknown settings".
      if (++unknown <= kUnknownShown) {
        faults.push_back(std::string(source) + ": /" + it.key() + ": unknown setting");
      }
      continue;
    }
    // A notice only; the value is still applied below.
    if (renamed) faults.push_back(RenamedFault(std::string(source) + ": /" + it.key(), it.key()));
    const SettingsJson& value = it.value();
    // The lambda is compiled once for bool members and once for string members, and `if constexpr`
    // drops the branch that would not fit the type.
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(settings.*member)>;
          if constexpr (std::is_same_v<T, bool>) {
            // JSON types are matched strictly: 1 or "true" for a switch is a fault, and the field
            // keeps the value of the layer before.
            if (value.is_boolean()) {
              settings.*member = value.get<bool>();
            } else {
              faults.push_back(std::string(source) + ": /" + it.key() + ": expected true or false");
            }
          } else {
            if (value.is_string()) {
              settings.*member = value.get<std::string>();
            } else {
              faults.push_back(std::string(source) + ": /" + it.key() + ": expected a string");
            }
          }
        },
        field->member);
  }
  if (unknown > kUnknownShown) {
    faults.push_back(std::string(source) + ": " + std::to_string(unknown - kUnknownShown) +
                     " more unknown settings");
  }
}

std::string EnvName(std::string_view field) {
  std::string name(OrvantaSettings::kEnvPrefix);
  // Raises ASCII letters only, independent of the locale, and adds no separators: "useAds" becomes
  // the prefix followed by "USEADS".
  for (char c : field) name.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  return name;
}

void ApplyEnv(OrvantaSettings& settings, std::vector<std::string>& faults) {
  // Older spellings of the analytics switch first, so that the new name wins where both are set.
  std::vector<std::pair<std::string, const Field*>> names;
  // A set gives sorted, unique names, so the result does not depend on the order of the
  // environment.
  std::set<std::string> older;
  // Contains the prefix too, which keeps other programs' variables ending in "ANALYTICS" from
  // matching.
  const std::string start = EnvName("use");
  const std::string newName = EnvName(kAnalyticsField);
  constexpr std::string_view kEnd = "ANALYTICS";
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text = *entry;
    // An entry without "=" is taken whole, since `substr` accepts `npos` as a length.
    const std::string name(text.substr(0, text.find('=')));
    if (name != newName && name.size() > start.size() + kEnd.size() && name.starts_with(start) &&
        name.ends_with(kEnd)) {
      older.insert(name);
    }
  }
  for (const std::string& name : older) names.emplace_back(name, FindField(kAnalyticsField));
  // Appended after the older names, because the loop below lets a later entry overwrite an earlier
  // one.
  for (const Field& field : kFields) names.emplace_back(EnvName(field.name), &field);
  for (const auto& entry : names) {
    // A plain reference, not a structured binding: the lambda below captures it.
    const std::string& name = entry.first;
    const Field& field = *entry.second;
    const char* value = std::getenv(name.c_str());
    // Unset and empty differ: an unset variable leaves the field alone, an empty one clears a
    // string and is a fault for a switch.
    if (!value) continue;
    if (older.contains(name)) faults.push_back(RenamedFault(name, name));
    const std::string_view text = value;
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(settings.*member)>;
          if constexpr (std::is_same_v<T, bool>) {
            // Case matters here: "TRUE" or "yes" is a fault and changes nothing.
            if (text == "1" || text == "true") {
              settings.*member = true;
            } else if (text == "0" || text == "false") {
              settings.*member = false;
            } else {
              faults.push_back(name + ": expected true or false (1 or 0)");
            }
          } else {
            settings.*member = std::string(text);
          }
        },
        field.member);
  }
}

}  // namespace

// Later layers win: with `useAds` true in the shipped file, false in the override and 1 in the
// environment, the result is true. A layer that cannot be read is skipped, and the fields keep
// their earlier or default values.
OrvantaSettings OrvantaSettings::Load(const std::string& contentDir, const std::string& dataDir,
                                      bool useEnv, std::vector<std::string>* faultsOut) {
  std::vector<std::string> faults;
  OrvantaSettings settings;
  SettingsJson doc;
  const fs::path shipped = ShippedFile(contentDir);
  if (ReadObject(shipped, false, doc, faults)) Apply(doc, shipped.string(), settings, faults);
  if (!dataDir.empty()) {
    const fs::path file = fs::path(dataDir) / std::string(kOverrideFile);
    if (ReadObject(file, true, doc, faults)) Apply(doc, file.string(), settings, faults);
  }
  if (useEnv) ApplyEnv(settings, faults);
  // Set after all the layers, so a version given by any of them is discarded.
  settings.version = "2.5";  // read-only: the format this game speaks
  // Replaces the caller's list instead of adding to it.
  if (faultsOut) *faultsOut = faults;
  return settings;
}

// Nothing is cached: each call reads the files and the environment again, so a change shows at the
// next call.
OrvantaSettings OrvantaSettings::Load() {
  std::vector<std::string> faults;
  OrvantaSettings settings = Load(Templates::ContentDirectory(), DataDirectory(), true, &faults);
  std::set<std::string>& logged = RunState::Current().Get<SettingsOfTheRun>().logged;
  for (const std::string& fault : faults) {
    // `insert` reports whether the text was new, which tests and remembers the fault in one step.
    if (logged.insert(fault).second) Log::Warning("{}: {}", kName, fault);
  }
  return settings;
}

// Affects later loads only; records already returned are copies.
void OrvantaSettings::SetDataDirectory(std::string dataDir) {
  DataDirectory() = std::move(dataDir);
}

std::vector<std::string> OrvantaSettings::CheckShipped(const std::string& contentDir) {
  std::vector<std::string> faults;
  const fs::path file = ShippedFile(contentDir);
  SettingsJson doc;
  // An unreadable file returns with its fault alone, as there are no values to inspect.
  if (!ReadObject(file, false, doc, faults)) return faults;
  OrvantaSettings settings;
  Apply(doc, file.string(), settings, faults);
  for (const Field& field : kFields) {
    // Exempt because the version is part of the format and not a deployment's value.
    if (field.name == "version") continue;
    // Switches yield null here and pass with either value; only strings must be empty. `get_if`
    // returns a pointer to the member pointer, hence the double star below.
    if (auto member = std::get_if<std::string OrvantaSettings::*>(&field.member)) {
      if (!(settings.**member).empty()) {
        faults.push_back(file.string() + ": /" + std::string(field.name) +
                         ": holds a value; ship it empty and set it in the deployment");
      }
    }
  }
  return faults;
}

void AddOrvantaSettingsCheck() {
  AddContentCheck([](const ContentTree& tree, std::vector<std::string>& faults) {
    const std::vector<std::string> found = OrvantaSettings::CheckShipped(tree.contentDir);
    // Appends, so that faults already in the list from other checks are kept.
    faults.insert(faults.end(), found.begin(), found.end());
  });
}

}  // namespace duckrail
