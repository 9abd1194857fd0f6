/*
 * Checks what happens between a click on a text link or a settings button and the address handed
 * to the opener. Most tests build a text with `MakeLinkText`, turn its link's box into a screen
 * point and click there, so the press takes the same route as a player's. The fixture installs a
 * recording opener as the current one, and the tests compare its list and the captured log with
 * what they expect. One test swaps in an opener that starts a real child process, to see the
 * arguments that process receives.
 */
#include "game/ui/links.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/platform/analytics.h"
#include "engine/platform/url_opener.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_module.h"
#include "game/services/orvanta_services.h"
#include "game/ui/pause_menu.h"
#include "tests/game/ui/menu_helpers.h"

namespace duckrail {
namespace {

namespace fs = std::filesystem;

class LinksTest : public MenuFixture {
 protected:
  void SetUp() override {
    LoadLevel();
    UrlOpener::SetCurrent(&opener);
  }
  // The current opener is a bare pointer to an object that the test owns, so it is cleared before
  // the fixture's `opener` goes.
  void TearDown() override { UrlOpener::SetCurrent(nullptr); }

  /// A text with one link of `id` on a canvas of its own, on top of everything.
  Text& MakeLinkText(const std::string& id) {
    SceneObject& canvas = ActiveScene().CreateObject("Test Canvas");
    canvas.AddComponent<UiRect>();
    canvas.AddComponent<Canvas>().sortOrder = 50;
    SceneObject& object = ActiveScene().CreateObject("Links", &canvas.GetTransform());
    UiRect& rect = object.AddComponent<UiRect>();
    rect.sizeDelta = {1000.0f, 300.0f};
    Text& text = object.AddComponent<Text>();
    // The id goes into the markup unescaped between double quotes, so an id that holds a double
    // quote needs its markup written by hand.
    text.text = "Read <link=\"" + id + "\">this</link> or not";
    text.fontSize = 60.0f;
    text.raycastTarget = true;
    object.AddComponent<LinkText>();
    return text;
  }
  /// The screen point in the middle of the text's link, and one on its plain words.
  static glm::vec2 OnLink(const Text& text) {
    const RectFrame frame = text.Rect()->Frame();
    // `at(0)` throws when the text has no link, so a broken markup fails the test here instead of
    // clicking somewhere else.
    return UiApply(frame.toScreen, text.LinkBoxes(0, frame).at(0).Center());
  }
  static glm::vec2 OffLink(const Text& text) {
    const RectFrame frame = text.Rect()->Frame();
    const UiBox box = text.LinkBoxes(0, frame).at(0);
    // Goes 60 units, one font size, left of the link at the same height, which lands on "Read". It
    // needs plain words in front of the link.
    return UiApply(frame.toScreen, {box.min.x - 60.0f, box.Center().y});
  }

  RecordingUrlOpener opener;
};

TEST_F(LinksTest, AClickOnALinkLogsItAndOpensItAsAWebAddress) {
  Text& text = MakeLinkText("duckrail.example/credits");
  // Drops what loading the level logged, so the checks below see only lines caused by the clicks.
  log.Clear();
  Click(OffLink(text));
  EXPECT_TRUE(opener.Opened().empty());
  EXPECT_FALSE(log.ContainsFragment("Open link"));
  Click(OnLink(text));
  EXPECT_TRUE(log.Contains("Open link duckrail.example/credits"));
  EXPECT_EQ(opener.Opened(), std::vector<std::string>{"http://duckrail.example/credits"});

  // An identifier with a scheme still gets one put in front; an empty one opens nothing.
  opener.Clear();
  text.text = "Read <link=\"https://duckrail.example\">this</link> or not";
  Click(OnLink(text));
  EXPECT_EQ(opener.Opened(), std::vector<std::string>{"http://https://duckrail.example"});
  opener.Clear();
  log.Clear();
  // The word "this" is still laid out as a link, so the click does land on it; the empty id alone
  // stops both the log line and the opening.
  text.text = "Read <link=\"\">this</link> or not";
  Click(OnLink(text));
  EXPECT_TRUE(opener.Opened().empty());
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(LinksTest, HostileIdentifiersOpenAsOneAddressOrNotAtAll) {
  struct Case {
    std::string id;
    bool opens;
  };
  // Shell characters pass because the address is never meant for a shell; a space, control
  // characters, non-ASCII bytes and excessive length are refused. The "ü" literal is split because
  // `\xBC` would otherwise take in the following `c`, which is also a hex digit.
  const Case cases[] = {
      {"example.com/a;rm -rf ~", false},  // the space refuses it
      {"example.com/a;id", true},
      {"example.com/$(touch${IFS}/tmp/x)", true},
      {"example.com/`id`|cat", true},
      {"example.com/it's", true},
      {"-h", true},  // "http://-h": no longer an option
      {"--version", true},
      {"example.com/\nwarning: forged line", false},
      {"example.com/\r", false},
      {"d\xC3\xBC"
       "ck.example",
       false},
      {std::string(10000, 'a'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(LoggableText(c.id, 40));
    // The previous round's canvas has the same place and sort order, so it must be gone before the
    // next click.
    if (SceneObject* old = FindByName("Test Canvas")) DestroyImmediate(*old);
    Text& text = MakeLinkText(c.id);
    // Makes sure the markup kept the id byte for byte; otherwise the round would test a different
    // address.
    ASSERT_EQ(text.Links().at(0).id, c.id);
    opener.Clear();
    log.Clear();
    Click(OnLink(text));
    if (c.opens) {
      EXPECT_EQ(opener.Opened(), std::vector<std::string>{"http://" + c.id});
      EXPECT_EQ(log.Lines().size(), 1u);
    } else {
      EXPECT_TRUE(opener.Opened().empty());
      // Asserted, not just expected, because the next check indexes the second line.
      ASSERT_EQ(log.Lines().size(), 2u);  // "Open link ..." and why it was refused
      EXPECT_EQ(log.Lines()[1].rfind("warning: Refused to open address ", 0), 0u);
    }
    // Holds for refused ids too: the one with a line break must not split its log line, and the
    // one of 10000 letters must be cut to stay under 400.
    for (const std::string& line : log.Lines()) {
      EXPECT_EQ(line.find_first_of("\n\r"), std::string::npos);
      EXPECT_LT(line.size(), 400u);
    }
  }
}

TEST_F(LinksTest, OnlyTheOpenerStartsWithTheAddressAsItsOneArgument) {
  TempDir dir;
  const fs::path script = dir.Path() / "opener";
  const fs::path out = dir.Path() / "args";
  const fs::path marker = dir.Path() / "pwned";
  {
    std::ofstream file(script);
    file << "#!/bin/sh\nprintf '%s\\n' \"$#\" > '" << out.string() << "'\n"
         << "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> '" << out.string() << "'; done\n";
  }
  ::chmod(script.c_str(), 0755);
  SystemUrlOpener system(script.string());
  UrlOpener::SetCurrent(&system);
  // Every way a shell would run a command, and quotes of both kinds (the markup's single
  // quotes carry the double one).
  const std::string touch = "touch${IFS}" + marker.string();
  const std::string id =
      "example.com/;" + touch + ";$(" + touch + ")`" + touch + "`|" + touch + "&&" + touch + "\"";
  Text& text = MakeLinkText("x");
  text.text = "<link='" + id + "'>this</link>";
  ASSERT_EQ(text.Links().at(0).id, id);
  Click(OnLink(text));
  // Waits at most 200 × 10 ms, two seconds. The file alone is not enough: the script creates it
  // with the count and appends the arguments afterwards, so the child must have ended too.
  for (int i = 0; i < 200 && (SystemUrlOpener::RunningChildren() > 0 || !fs::exists(out)); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(out);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), "1\n[http://" + id + "]\n");
  // The marker would exist only if one of the embedded `touch` commands had been run.
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(LinksTest, SettingsPanelSocialButtonsAndUrlButton) {
  // Without accounts set the buttons are hidden; a call that still comes says so and opens
  // nothing.
  SettingsMenu::instance->Open();
  Step(kFrame);
  EXPECT_FALSE(Widget("Settings Panel", "Panel/Window/Instagram Button").ActiveSelf());
  EXPECT_FALSE(Widget("Settings Panel", "Panel/Window/Twitter Button").ActiveSelf());
  log.Clear();
  OrvantaFB::LinkToInstagram();
  OrvantaFB::LinkToTwitter();
  EXPECT_TRUE(opener.Opened().empty());
  EXPECT_EQ(log.Lines().size(), 2u);
  EXPECT_TRUE(log.ContainsFragment("No Instagram account is set"));
  SettingsMenu::instance->Close();

  // With accounts, the buttons show and their app links carry them percent-encoded.
  EXPECT_EQ(OrvantaFB::InstagramLink("duck rail;$(id)\n\"x\""),
            "instagram://user?username=duck%20rail%3B%24%28id%29%0A%22x%22");
  EXPECT_EQ(OrvantaFB::TwitterLink("1234567890"), "twitter://user?id=1234567890");
  EXPECT_EQ(OrvantaFB::InstagramLink(""), "");
  // The environment belongs to the whole process, so both variables are unset again after the
  // clicks; otherwise later tests would find accounts set.
  setenv("DUCKRAIL_ORVANTA_INSTAGRAMUSERNAME", "-duck rail", 1);
  setenv("DUCKRAIL_ORVANTA_TWITTERUSERID", "42", 1);
  SettingsMenu::instance->Open();
  Step(kFrame);
  Click(Widget("Settings Panel", "Panel/Window/Instagram Button"));
  Click(Widget("Settings Panel", "Panel/Window/Twitter Button"));
  unsetenv("DUCKRAIL_ORVANTA_INSTAGRAMUSERNAME");
  unsetenv("DUCKRAIL_ORVANTA_TWITTERUSERID");
  // The hyphen stays as it is while the space becomes `%20`. The extra parentheses keep the macro
  // from splitting the braced list at its comma.
  EXPECT_EQ(opener.Opened(), (std::vector<std::string>{"instagram://user?username=-duck%20rail",
                                                       "twitter://user?id=42"}));

  // The address button reports an empty design event and opens its address.
  opener.Clear();
  // Removes events that the earlier steps may have reported, because the whole list is compared
  // below.
  Analytics::Current().ClearEvents();
  UrlButton& button = ActiveScene().CreateObject("Url").AddComponent<UrlButton>();
  // Unlike a link's id, this address is opened as written, with no scheme put in front.
  button.url = "https://duckrail.example/privacy";
  button.OpenURL();
  EXPECT_EQ(Analytics::Current().Events(), (std::vector<AnalyticsEvent>{DesignEvent{"", ""}}));
  EXPECT_EQ(opener.Opened(), std::vector<std::string>{"https://duckrail.example/privacy"});
}

}  // namespace
}  // namespace duckrail
