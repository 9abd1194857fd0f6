// The settings record of the publisher services, "OrvantaSettings": the Facebook switch and
// application id the game reads, the keys and ad unit ids that configure the publisher's
// library, and the publisher's social accounts behind the profile links.
//
// The shipped record (content/settings/OrvantaSettings.json) holds empty values only. A real
// deployment fills them in without touching the content: from `orvanta-settings.json` in the
// data directory (the same keys), and above that from the environment, one variable per field
// named DUCKRAIL_ORVANTA_ and the field's name in capitals (DUCKRAIL_ORVANTA_FACEBOOKGAMEID).
// The values are secrets or identifiers: nothing here ever writes one to the log; a fault names
// the field and its source only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace duckrail {

/// The publisher services' settings record.
struct OrvantaSettings {
  /// The record's format version (read-only).
  std::string version = "2.5";
  /// Ask for the tracking permission at start-up.
  bool useATTPopup = false;
  /// Register for push notifications.
  bool usePushNotifications = false;
  /// Start the Facebook client.
  bool useFacebook = true;
  /// The Facebook application id.
  std::string facebookGameID;
  /// The analytics service and its keys.
  bool useAnalytics = true;
  std::string iOSGameKey;
  std::string iOSSecretKey;
  std::string androidGameKey;
  std::string androidSecretKey;
  /// The attribution service and its key (32 upper-case letters and digits).
  bool useAttribution = false;
  std::string attributionApiKey;
  /// Cross-promotion videos.
  bool playLocalVideos = false;
  bool playRemoteVideos = false;
  /// The thumbnail ad network and its keys and ad units.
  bool useThumbnailAds = false;
  std::string iOSThumbnailAssetKey;
  std::string iOSThumbnailAdUnitId;
  std::string androidThumbnailAssetKey;
  std::string androidThumbnailAdUnitId;
  /// Ask for the player's consent before anything is tracked.
  bool useGdpr = false;
  /// The main ad network: its SDK key (86 letters, digits, '-' and '_') and ad units.
  bool useAds = false;
  std::string adsSdkKey;
  std::string iOSInterstitialAdUnitId;
  std::string iOSRewardedAdUnitId;
  std::string iOSBannerAdUnitId;
  std::string androidInterstitialAdUnitId;
  std::string androidRewardedAdUnitId;
  std::string androidBannerAdUnitId;
  /// The publisher's Instagram account name and numeric Twitter account id.
  std::string instagramUserName;
  std::string twitterUserId;
  /// The deployment's web pages for the credits and the privacy policy ("" = none: the game
  /// shows its own texts only).
  std::string creditsUrl;
  std::string privacyPolicyUrl;

  /// The record's name in the content.
  static constexpr std::string_view kName = "OrvantaSettings";
  /// The deployment's file in the data directory.
  static constexpr std::string_view kOverrideFile = "orvanta-settings.json";
  /// The prefix of the deployment's environment variables.
  static constexpr std::string_view kEnvPrefix = "DUCKRAIL_ORVANTA_";

  /// The record as the game runs with it: the content's, then the data directory's file, then
  /// the environment. Faults are logged one line each, once per run (naming the field, never its
  /// value), and
  /// leave the value before them in place.
  static OrvantaSettings Load();
  /// The same from explicit places: `contentDir`/settings/OrvantaSettings.json, then
  /// `dataDir`/orvanta-settings.json (skipped when empty), then the environment when `useEnv`.
  static OrvantaSettings Load(const std::string& contentDir, const std::string& dataDir,
                              bool useEnv, std::vector<std::string>* faults = nullptr);
  /// The data directory the game runs with (set by the runner; "" = none).
  static void SetDataDirectory(std::string dataDir);
  /// Fault lines of the shipped record file (for --validate): unknown fields, wrong types, and
  /// secrets that are not empty.
  static std::vector<std::string> CheckShipped(const std::string& contentDir);
};

/// Adds the record's check to --validate.
void AddOrvantaSettingsCheck();

}  // namespace duckrail
