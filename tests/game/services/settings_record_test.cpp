/*
 * Checks how OrvantaSettings builds its record from three layers: the shipped content, then a
 * deployment file in the data directory, then environment variables, with a later layer overriding
 * an earlier one. Several tests write orvanta-settings.json or set variables, call Load, and
 * compare both the record and the list of faults it hands back. Others load real scenes to see
 * what the settings menu, the social links, the log and the screen texts make of the values. The
 * process environment and the current URL opener outlive a single test, so whatever a test sets
 * there has to be undone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/content/templates.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/url_opener.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "game/services/orvanta_services.h"
#include "game/services/orvanta_settings.h"
#include "game/ui/about_panel.h"
#include "game/ui/pause_menu.h"
#include "tests/game/game_fixture.h"

namespace duckrail {
namespace {

namespace fs = std::filesystem;

// The temporary stream is destroyed at the end of its statement, so the text is flushed and the
// file closed before a test calls Load. An existing file is truncated, which lets a loop of cases
// reuse one name.
void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

class SettingsRecordTest : public LevelFixture {
 protected:
  void SetUp() override {
    Game();
    contentDir = Templates::ContentDirectory();
  }
  // Environment variables belong to the whole process and would otherwise leak into the next test.
  // googletest runs this even after a failed ASSERT. Variables are removed, not set back to an
  // earlier value.
  void TearDown() override {
    for (const char* name : envSet) unsetenv(name);
  }
  // setenv copies the value, so a temporary's c_str() will do for it. The name is kept as a bare
  // pointer until TearDown and must live that long; the callers pass literals.
  void SetEnv(const char* name, const char* value) {
    setenv(name, value, 1);
    envSet.push_back(name);
  }
  std::string contentDir;
  std::vector<const char*> envSet;
};

TEST_F(SettingsRecordTest, ShippedRecordHoldsNoKeysAndPassesTheCheck) {
  std::vector<std::string> faults;
  const OrvantaSettings shipped = OrvantaSettings::Load(contentDir, "", false, &faults);
  // The streamed part is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(faults.empty()) << faults.front();
  EXPECT_EQ(shipped.version, "2.5");
  EXPECT_TRUE(shipped.useFacebook);
  // Pointers let one loop visit the fields without copying them. EXPECT_TRUE prints just the
  // expression on failure, so a key that did slip in would not be shown in the test output.
  for (const std::string* value :
       {&shipped.facebookGameID, &shipped.iOSGameKey, &shipped.iOSSecretKey,
        &shipped.androidGameKey, &shipped.androidSecretKey, &shipped.attributionApiKey,
        &shipped.adsSdkKey, &shipped.iOSInterstitialAdUnitId, &shipped.androidBannerAdUnitId,
        &shipped.instagramUserName, &shipped.twitterUserId}) {
    EXPECT_TRUE(value->empty());
  }
  EXPECT_TRUE(OrvantaSettings::CheckShipped(contentDir).empty());

  // A key committed into the content is named by --validate (field only, never the value).
  TempDir copy;
  // One record with three different faults: a secret that has a value, a string where a bool
  // belongs, and a name that is no setting.
  WriteText(copy.Path() / "settings" / "OrvantaSettings.json",
            R"({"iOSSecretKey": "committed-secret-value", "useAds": "yes", "extra": 1})");
  const std::vector<std::string> found = OrvantaSettings::CheckShipped(copy.Path().string());
  // Stops here on a wrong count, because the lines below index the list. The committed key comes
  // first in the JSON but is reported last, after the type fault and the unknown name.
  ASSERT_EQ(found.size(), 3u);
  EXPECT_NE(found[0].find("/useAds: expected true or false"), std::string::npos);
  EXPECT_NE(found[1].find("/extra: unknown setting"), std::string::npos);
  EXPECT_NE(found[2].find("/iOSSecretKey: holds a value"), std::string::npos);
  for (const std::string& line : found) {
    EXPECT_EQ(line.find("committed-secret-value"), std::string::npos);
  }
}

TEST_F(SettingsRecordTest, DeploymentFileThenEnvironmentOverrideTheContent) {
  // facebookGameID is set by the file alone, while twitterUserId is also set in the environment,
  // so the two show which layer wins. The version given here is ignored without a fault.
  WriteText(dataDir.Path() / "orvanta-settings.json",
            R"({"facebookGameID": "file-id", "twitterUserId": "file-twitter",
                "useGdpr": true, "version": "9"})");
  // A variable's name is DUCKRAIL_ORVANTA_ followed by the field's name in capitals, so this one
  // sets twitterUserId.
  SetEnv("DUCKRAIL_ORVANTA_TWITTERUSERID", "env-twitter");
  SetEnv("DUCKRAIL_ORVANTA_USEFACEBOOK", "false");
  std::vector<std::string> faults;
  const OrvantaSettings s =
      OrvantaSettings::Load(contentDir, dataDir.Path().string(), true, &faults);
  EXPECT_TRUE(faults.empty());
  EXPECT_TRUE(s.facebookGameID == "file-id");
  EXPECT_TRUE(s.twitterUserId == "env-twitter");
  EXPECT_TRUE(s.useGdpr);
  EXPECT_FALSE(s.useFacebook);
  EXPECT_EQ(s.version, "2.5");  // read-only

  // The game's own load finds the same file beside the saves.
  EXPECT_TRUE(OrvantaSettings::Load().facebookGameID == "file-id");
}

TEST_F(SettingsRecordTest, BrokenDeploymentValuesAreNamedAndLeaveTheRest) {
  // The third text is well-formed JSON with an object at the top, yet its deep nesting gets it the
  // same fault as text that does not parse, not a complaint about an unknown setting "a".
  const struct {
    const char* text;
    const char* fault;
  } cases[] = {
      {"not json at all", "expected a JSON object of settings"},
      {"[1, 2]", "expected a JSON object of settings"},
      {R"({"a": [[[[[[[[[[[[1]]]]]]]]]]]]})", "expected a JSON object of settings"},
      {R"({"iOSSecretKey": 12345678})", "/iOSSecretKey: expected a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WriteText(dataDir.Path() / "orvanta-settings.json", c.text);
    std::vector<std::string> faults;
    const OrvantaSettings s =
        OrvantaSettings::Load(contentDir, dataDir.Path().string(), false, &faults);
    // Being an ASSERT, this ends the whole test at the first bad case, not just the current round
    // of the loop.
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
    // The fault names the field and the expected type but must not quote the rejected value, which
    // could be a real key.
    EXPECT_EQ(faults[0].find("12345678"), std::string::npos);
    EXPECT_TRUE(s.useFacebook);
  }
  // Set after the loop, whose loads leave the environment out. The load below is not given
  // dataDir, so the last case's file, still lying there, adds no second fault.
  SetEnv("DUCKRAIL_ORVANTA_USEADS", "maybe");
  std::vector<std::string> faults;
  OrvantaSettings::Load(contentDir, "", true, &faults);
  EXPECT_EQ(faults,
            std::vector<std::string>{"DUCKRAIL_ORVANTA_USEADS: expected true or false (1 or 0)"});
}

TEST_F(SettingsRecordTest, TheAnalyticsSwitchsOldKeyIsReadWithOneWarning) {
  WriteText(dataDir.Path() / "orvanta-settings.json", R"({"useEventAnalytics": false})");
  std::vector<std::string> faults;
  const OrvantaSettings s =
      OrvantaSettings::Load(contentDir, dataDir.Path().string(), false, &faults);
  // The value under the other key still takes effect; the fault is a warning and does not reject
  // the setting.
  EXPECT_FALSE(s.useAnalytics);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("useEventAnalytics is now called useAnalytics"), std::string::npos)
      << faults[0];

  // The same older spelling from the environment.
  fs::remove(dataDir.Path() / "orvanta-settings.json");
  SetEnv("DUCKRAIL_ORVANTA_USEEVENTANALYTICS", "0");
  // Emptied so that the count below covers the environment's load alone.
  faults.clear();
  const OrvantaSettings fromEnv =
      OrvantaSettings::Load(contentDir, dataDir.Path().string(), true, &faults);
  EXPECT_FALSE(fromEnv.useAnalytics);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("DUCKRAIL_ORVANTA_USEEVENTANALYTICS is now called useAnalytics"),
            std::string::npos)
      << faults[0];
}

TEST_F(SettingsRecordTest, EachFaultIsLoggedOncePerRun) {
  WriteText(dataDir.Path() / "orvanta-settings.json", R"({"useAds": "yes", "stray": 1})");
  // Reads the log anew at each call and counts matching lines since the capture began, not since
  // the previous call.
  auto count = [&](std::string_view fragment) {
    int n = 0;
    for (const std::string& line : log.Lines()) n += line.find(fragment) != std::string::npos;
    return n;
  };
  // Four loads of the same file meet the same two faults each time, eight in all, yet each may
  // appear in the log once.
  for (int i = 0; i < 4; ++i) OrvantaSettings::Load();
  EXPECT_EQ(count("/useAds: expected true or false"), 1);
  EXPECT_EQ(count("/stray: unknown setting"), 1);
  // A fault that appears later in the run is still logged, once.
  WriteText(dataDir.Path() / "orvanta-settings.json", R"({"useGdpr": 3})");
  OrvantaSettings::Load();
  OrvantaSettings::Load();
  EXPECT_EQ(count("/useGdpr: expected true or false"), 1);
}

TEST_F(SettingsRecordTest, SocialButtonsAndPageLinksShowOnlyWhereTheDeploymentSetsThem) {
  // Both variables are in place before the level and its menu are built. Twitter gets none, which
  // makes its button the hidden counterpart.
  SetEnv("DUCKRAIL_ORVANTA_INSTAGRAMUSERNAME", "duckrail");
  SetEnv("DUCKRAIL_ORVANTA_PRIVACYPOLICYURL", "https://example.org/privacy");
  LoadLevel();
  SettingsMenu& settings = *SettingsMenu::instance;
  settings.Open();
  Transform& window = *settings.panel->GetTransform().Find("Window");
  EXPECT_TRUE(window.Find("Instagram Button")->Owner().ActiveSelf());
  EXPECT_FALSE(window.Find("Twitter Button")->Owner().ActiveSelf());

  AboutPanel& about = *window.Owner().GetComponent<AboutPanel>();
  SceneObject& page = window.Find("About/Page Button")->Owner();
  about.ShowCredits();
  EXPECT_TRUE(about.IsShown());
  EXPECT_FALSE(page.ActiveSelf());  // no credits page set
  about.ShowPrivacy();
  ASSERT_TRUE(page.ActiveSelf());
  EXPECT_NE(about.body->text.find("analytics.sqlite"), std::string::npos);
  RecordingUrlOpener opener;
  // The opener lives on the stack and is installed by address, so it is taken out again right
  // after the click. The ASSERT above comes before this line, so an early return cannot leave a
  // dangling pointer behind.
  UrlOpener::SetCurrent(&opener);
  page.GetComponent<Button>()->Click();
  UrlOpener::SetCurrent(nullptr);
  EXPECT_EQ(opener.Opened(), std::vector<std::string>{"https://example.org/privacy"});

  // Back leaves the page first, then the panel; the next opening starts on the switches.
  settings.Back();
  EXPECT_FALSE(about.IsShown());
  EXPECT_TRUE(settings.IsOpen());
  // Closing the whole menu with the credits still up must not bring them back at the next opening.
  about.ShowCredits();
  settings.Close();
  settings.Open();
  EXPECT_FALSE(about.IsShown());
  settings.Back();
  EXPECT_FALSE(settings.IsOpen());
}

// Whatever sits under the deployment file's name, the start goes on with the shipped values and
// one line about it: no hang on a pipe, no stop on a folder, no minutes on a huge file.
TEST_F(SettingsRecordTest, ADeploymentFileOfAnotherKindOrSizeIsOneFault) {
  const fs::path file = dataDir.Path() / "orvanta-settings.json";
  // Builds k0 to k2999, each with a trailing comma, then one known key that closes the object
  // without one.
  std::string manyKeys = "{";
  for (int i = 0; i < 3000; ++i) manyKeys += "\"k" + std::to_string(i) + "\": 0,";
  manyKeys += "\"useGdpr\": true}";
  // The pipe has no writer, so opening it for reading in the ordinary way would block. The large
  // file is 200 KB of blanks before a valid {}, so size is its one fault. Of the 3000 unknown keys
  // ten are named and one last line sums up the other 2990, which gives 11 faults.
  const struct {
    const char* what;
    std::function<void()> make;
    const char* fault;
    std::size_t faults;
  } cases[] = {
      {"a folder", [&] { fs::create_directories(file); }, "is a folder, not a file", 1},
      {"a named pipe", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, "is a named pipe", 1},
      {"far too large", [&] { WriteText(file, std::string(200 * 1024, ' ') + "{}"); },
       "larger than 64 KB", 1},
      {"thousands of unknown keys", [&] { WriteText(file, manyKeys); },
       "2990 more unknown settings", 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the previous case's entry, which may be a folder or a pipe that the next case could
    // not write over.
    fs::remove_all(file);
    c.make();
    std::vector<std::string> faults;
    const OrvantaSettings s =
        OrvantaSettings::Load(contentDir, dataDir.Path().string(), false, &faults);
    ASSERT_EQ(faults.size(), c.faults);
    // The summary of the unknown keys stands last, so back() finds it; with a single fault, back()
    // is that fault.
    EXPECT_NE(faults.back().find(c.fault), std::string::npos) << faults.back();
    EXPECT_TRUE(s.useFacebook);
  }
  fs::remove_all(file);
}

TEST_F(SettingsRecordTest, NoKeyOrIdentifierReachesTheLogOrTheScreen) {
  const std::vector<std::string> secrets = {
      "SECRET-FB-ID-4242",  "SECRET-IOS-GAME-KEY", "SECRET-IOS-SECRET-KEY",
      "SECRET-ANDROID-KEY", "SECRET-ATTRIBUTION",  "SECRET-ADS-SDK-KEY",
      "SECRET-AD-UNIT",     "secret_insta_name",   "777000777",
  };
  SetEnv("DUCKRAIL_ORVANTA_FACEBOOKGAMEID", secrets[0].c_str());
  SetEnv("DUCKRAIL_ORVANTA_IOSGAMEKEY", secrets[1].c_str());
  SetEnv("DUCKRAIL_ORVANTA_IOSSECRETKEY", secrets[2].c_str());
  SetEnv("DUCKRAIL_ORVANTA_ANDROIDSECRETKEY", secrets[3].c_str());
  SetEnv("DUCKRAIL_ORVANTA_ATTRIBUTIONAPIKEY", secrets[4].c_str());
  SetEnv("DUCKRAIL_ORVANTA_ADSSDKKEY", secrets[5].c_str());
  SetEnv("DUCKRAIL_ORVANTA_IOSBANNERADUNITID", secrets[6].c_str());
  SetEnv("DUCKRAIL_ORVANTA_INSTAGRAMUSERNAME", secrets[7].c_str());
  SetEnv("DUCKRAIL_ORVANTA_TWITTERUSERID", secrets[8].c_str());
  SetEnv("DUCKRAIL_ORVANTA_USEGDPR", "1");
  RecordingUrlOpener opener;
  UrlOpener::SetCurrent(&opener);

  // A whole start: the start-up scene, Facebook's start, the level, the social links, a
  // failed client start, pauses and the settings panel with its texts.
  ASSERT_TRUE(LoadScene(0));
  Step(kFrame, 3);
  Tap();
  OrvantaFB::LinkToInstagram();
  OrvantaFB::LinkToTwitter();
  // A client whose start fails sends StartFacebook down its failure path, where a careless message
  // could quote the game id. It is replaced before it goes out of scope.
  SocialClient failing;
  failing.SetInitSucceeds(false);
  SocialClient::SetCurrent(&failing);
  OrvantaFB::StartFacebook();
  SocialClient::SetCurrent(nullptr);
  GetEngine().SendAppPause(true);
  GetEngine().SendAppPause(false);
  if (SettingsMenu::instance) SettingsMenu::instance->Open();
  Step(kFrame, 3);
  UrlOpener::SetCurrent(nullptr);

  // Shows that the two identifiers really were in use during the run, so their absence from the
  // log means something.
  EXPECT_EQ(opener.Opened().size(), 2u);  // the links were built from them
  // With an empty log the loops below would pass without checking a single line.
  ASSERT_FALSE(log.Lines().empty());
  for (const std::string& line : log.Lines()) {
    for (const std::string& secret : secrets) {
      EXPECT_TRUE(line.find(secret) == std::string::npos) << "a log line shows a setting";
    }
  }
  // Nothing on screen shows them either: every text of the running scene.
  for (Text* text : ActiveScene().FindAll<Text>()) {
    for (const std::string& secret : secrets) {
      EXPECT_TRUE(text->text.find(secret) == std::string::npos) << "a text shows a setting";
    }
  }
}

}  // namespace
}  // namespace duckrail
