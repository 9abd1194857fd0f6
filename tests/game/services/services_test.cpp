/*
 * Checks what the game reports to analytics and to the social client, and when the settings or the
 * player's consent hold that back. Game calls pass through service objects that survive scene
 * loads, and end as events in memory and in an SQLite table, or as calls recorded by a replaceable
 * client. Settings come from environment variables, which the tests set before the level or
 * services that read them are made. Loading a level records a start event of its own, so tests
 * clear the events first when they want to see just their own calls.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/platform/analytics.h"
#include "engine/platform/social_client.h"
#include "engine/platform/url_opener.h"
#include "engine/storage/prefs.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_rect.h"
#include "game/services/orvanta_services.h"
#include "tests/game/game_fixture.h"

namespace duckrail {
namespace {

/// Sets an environment variable for one test.
class ScopedEnv {
 public:
  // Keeps the pointer and not a copy of the name, so the name must outlive the object; the tests
  // pass string literals. The destructor removes the variable rather than bringing back an earlier
  // value.
  ScopedEnv(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
  ~ScopedEnv() { unsetenv(name_); }
  // A copy would unset the variable on its own destruction while the first object still relied on
  // it.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
};

// Events gives the events held in memory since the last clear, while StoredEvents, used directly
// by the tests, reads the table.
class ServicesTest : public LevelFixture {
 protected:
  const std::vector<AnalyticsEvent>& Events() { return Analytics::Current().Events(); }
  SocialClient& Client() { return SocialClient::Current(); }
  bool Logged(const std::string& line) { return log.Contains(line); }
};

TEST_F(ServicesTest, EachGameEventBecomesOneEventWithFixedTexts) {
  LoadLevel();
  OrvantaDataManagement& data = *OrvantaDataManagement::instance;
  // Drops the start event that loading the level recorded, so the list holds just the four calls
  // below.
  Analytics::Current().ClearEvents();
  data.StartLevel(3);
  data.CompleteLevel(3, 120);
  data.FaliedLevel(3);
  data.ClickEvent("Button", "Next");
  const std::vector<AnalyticsEvent> expected = {
      ProgressionEvent{ProgressionStatus::Start, "3", "", -1},
      ProgressionEvent{ProgressionStatus::Complete, "3", "1", 120},
      ProgressionEvent{ProgressionStatus::Fail, "3", "", -1},
      DesignEvent{"Button", "Next"},
  };
  EXPECT_EQ(Events(), expected);
  // The same rows are in the table of analytics.sqlite in the data directory.
  const auto stored = Analytics::Current().StoredEvents();
  // The table also keeps rows from before the clear, so only its tail is compared. The length
  // check keeps the iterator arithmetic in range, and the 4 below must follow the number of
  // expected events.
  ASSERT_GE(stored.size(), expected.size());
  EXPECT_EQ(std::vector<AnalyticsEvent>(stored.end() - 4, stored.end()), expected);
  EXPECT_TRUE(Analytics::Current().IsPersistent());
}

TEST_F(ServicesTest, LevelStartNextAndRetryAreReportedWithTheStoredLevel) {
  Game().GetPrefs().SetInt("LEVEL", 1);
  LoadLevel();
  EXPECT_EQ(Events(),
            (std::vector<AnalyticsEvent>{ProgressionEvent{ProgressionStatus::Start, "1", "", -1}}));
  Analytics::Current().ClearEvents();
  Gm().GoNextLevel();
  // The next level is loaded by the following frames, so its start event is missing until they
  // have run.
  Step(kFrame, 2);
  // Level 2's own start follows the click that loaded it.
  EXPECT_EQ(Events(),
            (std::vector<AnalyticsEvent>{DesignEvent{"Button", "Next"},
                                         ProgressionEvent{ProgressionStatus::Start, "2", "", -1}}));
  EXPECT_EQ(Game().GetPrefs().GetInt("LEVEL"), 2);
  Analytics::Current().ClearEvents();
  // Moving on stored level 2; the second half expects events that name level 1.
  Game().GetPrefs().SetInt("LEVEL", 1);
  LoadLevel();
  Analytics::Current().ClearEvents();
  Ui().DisplayLosePanel();
  Ui().DisplayWinPanel(75);
  Ui().RestartLevel();
  // No frame is stepped after RestartLevel, so the list ends with the Retry click and holds no
  // start of the reloaded level.
  EXPECT_EQ(Events(), (std::vector<AnalyticsEvent>{
                          ProgressionEvent{ProgressionStatus::Fail, "1", "", -1},
                          ProgressionEvent{ProgressionStatus::Complete, "1", "1", 75},
                          DesignEvent{"Button", "Retry"}}));
}

// The first instance of a service wins and is kept across scenes, while later ones remove
// themselves as soon as they are created. Without this, each reload would add a receiver and
// report every level start twice.
TEST_F(ServicesTest, SingletonsKeepTheFirstInstanceAcrossSceneLoads) {
  LoadLevel();
  OrvantaDataManagement* first = OrvantaDataManagement::instance.Get();
  FacebookTracker* tracker = FacebookTracker::instance.Get();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(tracker, nullptr);
  ASSERT_NE(OrvantaGdpr::_instance.Get(), nullptr);
  ASSERT_NE(OrvantaSocial::_instance.Get(), nullptr);
  ASSERT_NE(OrvantaAppTrackingTransparency::_instance.Get(), nullptr);
  EXPECT_TRUE(first->Owner().IsKeptAcrossScenes());

  // A second facade alone: only its behaviour goes, its object stays.
  SceneObject& extra = ActiveScene().CreateObject("Extra");
  OrvantaDataManagement& second = extra.AddComponent<OrvantaDataManagement>();
  // Already marked before any frame runs, so the newcomer never takes over the static instance.
  EXPECT_TRUE(second.IsDestroying());
  // A second services object (the level's own copy when coming from the start-up scene): the
  // tracker removes the whole object.
  SceneObject* copy = Spawn("Orvanta Services");
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsDestroying());
  Step(kFrame);
  EXPECT_EQ(OrvantaDataManagement::instance.Get(), first);
  EXPECT_NE(FindByName("Extra"), nullptr);

  // A retry reloads the level: the same instances keep receiving the calls.
  Analytics::Current().ClearEvents();
  LoadLevel();
  EXPECT_EQ(OrvantaDataManagement::instance.Get(), first);
  EXPECT_EQ(FacebookTracker::instance.Get(), tracker);
  EXPECT_EQ(ActiveScene().FindAll<OrvantaDataManagement>().size(), 1u);
  EXPECT_EQ(Events().size(), 1u);  // one start, not two
}

TEST_F(ServicesTest, FacebookStartsOnceAtStartUpWithTheSettings) {
  // Set before the first scene loads, so that the settings hold the id when start-up reads them.
  ScopedEnv id("DUCKRAIL_ORVANTA_FACEBOOKGAMEID", "1234567890123");
  ASSERT_TRUE(LoadScene(0));  // the start-up scene, as the game opens
  Step(kFrame, 3);
  EXPECT_EQ(ActiveScene().BuildIndex(), 1);
  EXPECT_EQ(log.Count("Initialize FaceBook"), 1);
  // The tracker asked first (the client's own settings); start-up then found it ready.
  const auto& calls = Client().Calls();
  // Two calls mean that start-up saw a ready client and sent just the activation, without
  // initialising a second time.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_FALSE(std::get<SocialInit>(calls[0]).options.has_value());
  EXPECT_TRUE(std::holds_alternative<SocialActivateApp>(calls[1]));
  LoadLevel();
  Step(kFrame, 3);
  EXPECT_EQ(log.Count("Initialize FaceBook"), 1);

  // A client that is not ready yet gets the settings' id and the fixed options.
  SocialClient fresh;
  // Sends later calls to a client with no history, which forces the path where start-up has to
  // initialise it.
  SocialClient::SetCurrent(&fresh);
  OrvantaFB::StartFacebook();
  ASSERT_EQ(fresh.Calls().size(), 2u);
  const SocialInit& init = std::get<SocialInit>(fresh.Calls()[0]);
  ASSERT_TRUE(init.options.has_value());
  SocialInitOptions expected;
  // Everything but the id is left at the defaults of SocialInitOptions, so the comparison also
  // pins the fixed options.
  expected.appId = "1234567890123";
  EXPECT_TRUE(*init.options == expected);  // compared without printing the id
  EXPECT_TRUE(init.hasCompletionCallback && init.hasVisibilityCallback);
  EXPECT_TRUE(std::holds_alternative<SocialActivateApp>(fresh.Calls()[1]));

  // A failed initialisation is one line.
  SocialClient failing;
  failing.SetInitSucceeds(false);
  SocialClient::SetCurrent(&failing);
  OrvantaFB::StartFacebook();
  EXPECT_TRUE(Logged("Failed to Initialize the Facebook SDK"));
  // The single call is the initialisation; no activation may follow when it fails.
  EXPECT_EQ(failing.Calls().size(), 1u);
  // The replaced clients are local objects, so the current pointer must let go of them before the
  // test returns.
  SocialClient::SetCurrent(nullptr);
}

TEST_F(ServicesTest, WithoutFacebookStartUpOnlyLogs) {
  ScopedEnv off("DUCKRAIL_ORVANTA_USEFACEBOOK", "0");
  Game();
  SocialClient client;
  client.SetInitCompletesAtOnce(false);
  SocialClient::SetCurrent(&client);
  // Capturing begins after Game() has started up, so the exact comparison sees only the lines of
  // StartFacebook.
  LogCapture lines;
  OrvantaFB::StartFacebook();
  EXPECT_EQ(lines.Lines(), std::vector<std::string>{"Initialize FaceBook"});
  // With the switch off the client is not even asked to initialise; the log line is written all
  // the same.
  EXPECT_TRUE(client.Calls().empty());
  SocialClient::SetCurrent(nullptr);
}

// A resume while the client is still initialising starts a routine that polls over the frames and
// reports once the client is ready. A resume after that reports within the call itself.
TEST_F(ServicesTest, ResumeBeforeTheClientIsReadyWaitsThenReportsTheActivation) {
  Game();
  SocialClient& client = Client();
  // Must come before the level loads, because the tracker asks for initialisation during the load.
  client.SetInitCompletesAtOnce(false);
  LoadLevel();
  FacebookTracker& tracker = *FacebookTracker::instance;
  EXPECT_TRUE(tracker.initCalled);
  EXPECT_EQ(client.PendingInits(), 2);  // the tracker's, then start-up's with the settings
  // Forgets the two requests in the record but leaves them pending, so CompleteInit can still
  // answer them.
  client.ClearCalls();

  // A pause writes the diagnostic line and asks nothing of the client.
  GetEngine().SendAppPause(true);
  EXPECT_TRUE(Logged("App paused: true"));
  EXPECT_TRUE(client.Calls().empty());

  GetEngine().SendAppPause(false);
  EXPECT_TRUE(Logged("App paused: false"));
  EXPECT_TRUE(client.Calls().empty());  // asked once already: no second initialisation
  Step(kFrame, 5);
  EXPECT_FALSE(Logged("Facebook Activate Event Logged"));
  // Answers both waiting requests. Start-up's completion activates the app at once, while the
  // resume routine needs a frame to notice, hence the steps before the count.
  client.CompleteInit(true);
  Step(kFrame, 2);
  EXPECT_EQ(log.Count("Facebook Activate Event Logged"), 1);
  // One activation from start-up's completion, one from the resume's routine.
  ASSERT_EQ(client.Calls().size(), 2u);
  for (const SocialCall& call : client.Calls()) {
    EXPECT_TRUE(std::holds_alternative<SocialActivateApp>(call));
  }

  // Once the client is ready a resume reports at once.
  GetEngine().SendAppPause(false);
  EXPECT_EQ(client.Calls().size(), 3u);
}

TEST_F(ServicesTest, SocialOperationsPassTheirFixedRequests) {
  SocialClient& client = Client();
  std::vector<SocialResult> answers;
  auto collect = [&](const SocialResult& r) { answers.push_back(r); };
  Analytics::Current().ClearEvents();
  // The flag adds the app_users filter to an otherwise equal request, and both variants record the
  // same design event.
  OrvantaFB::RecommandApp(collect, false);
  OrvantaFB::RecommandApp(collect, true);
  EXPECT_EQ(Analytics::Current().Events(),
            (std::vector<AnalyticsEvent>{DesignEvent{"FBRecommandToAfriend", "Open"},
                                         DesignEvent{"FBRecommandToAfriend", "Open"}}));
  ASSERT_EQ(client.Calls().size(), 2u);
  const auto& plain = std::get<SocialAppRequest>(client.Calls()[0]);
  EXPECT_EQ(plain.message, "Here is a free gift!");
  EXPECT_TRUE(plain.filters.empty() && plain.to.empty() && plain.excludeIds.empty());
  EXPECT_FALSE(plain.maxRecipients.has_value());
  EXPECT_EQ(std::get<SocialAppRequest>(client.Calls()[1]).filters,
            std::vector<std::string>{"app_users"});

  client.ClearCalls();
  OrvantaFB::ShareOnFB(collect, "https://example.com/duckrail");
  OrvantaFB::GetFacebookInfo(collect);
  OrvantaFB::LogInFB(collect);
  // Set by hand between the two log-in calls, so the first one sends a request and the second
  // finds the player logged in.
  client.SetLoggedIn(true);
  OrvantaFB::LogInFB(collect);  // already logged in: nothing
  ASSERT_EQ(client.Calls().size(), 3u);
  EXPECT_EQ(std::get<SocialShareLink>(client.Calls()[0]),
            (SocialShareLink{"https://example.com/duckrail", "", "", ""}));
  EXPECT_EQ(std::get<SocialGraphRequest>(client.Calls()[1]),
            (SocialGraphRequest{"/me?fields=id,name,email", HttpMethod::Get, {}}));
  EXPECT_EQ(std::get<SocialLogIn>(client.Calls()[2]).permissions,
            (std::vector<std::string>{"public_profile", "email"}));
  // Two recommendations, one share, one profile query and the first log-in make five; the skipped
  // log-in gives no answer.
  EXPECT_EQ(answers.size(), 5u);  // every request's callback was handed on
}

TEST_F(ServicesTest, PrintAllNamesTheOutcomeNeverTheText) {
  struct Case {
    SocialResult result;
    const char* line;
  };
  // The order of the tests inside printAll shows here: an error wins over a cancellation, a
  // cancellation over a reply, and an empty reply is reported only when neither applies.
  const Case cases[] = {
      {{"boom", true, "raw-reply-text"}, "Error - Check log for details"},
      {{"", true, "raw-reply-text"}, "Cancelled - Check log for details"},
      {{"", false, ""}, "Empty Response"},
      {{"", false, "raw-reply-text"}, "Success - Check log for details"},
  };
  for (const Case& c : cases) {
    LogCapture lines;
    OrvantaFB::printAll(c.result);
    // Comparing the whole list proves that neither the error text nor the raw reply reaches the
    // log.
    EXPECT_EQ(lines.Lines(), std::vector<std::string>{c.line});
  }
}

TEST_F(ServicesTest, ConsentPanelShowsUntilThePlayerAnswers) {
  LoadLevel();
  Step(kFrame);
  ASSERT_TRUE(OrvantaGdpr::_instance->GDPRpanel);
  EXPECT_FALSE(OrvantaGdpr::_instance->GDPRpanel->ActiveInHierarchy());  // shipped: no consent step

  ScopedEnv gdpr("DUCKRAIL_ORVANTA_USEGDPR", "true");
  // A fresh start: the services object is made anew with the level.
  DestroyImmediate(OrvantaGdpr::_instance->Owner());
  LoadLevel();
  Step(kFrame);
  OrvantaGdpr& consent = *OrvantaGdpr::_instance;
  EXPECT_TRUE(consent.GDPRpanel->ActiveInHierarchy());
  Transform* accept = consent.GDPRpanel->GetTransform().Find("Window/Accept Button");
  ASSERT_NE(accept, nullptr);
  accept->Owner().GetComponent<Button>()->Click();
  EXPECT_FALSE(consent.GDPRpanel->ActiveSelf());
  // The fallback of -1 differs from a stored answer, so 1 proves that the click wrote the consent.
  EXPECT_EQ(Game().GetPrefs().GetInt(OrvantaGdpr::kConsentKey, -1), 1);

  // Answered once, never asked again.
  DestroyImmediate(OrvantaGdpr::_instance->Owner());
  LoadLevel();
  Step(kFrame);
  // The setting still asks for consent, so it is the stored answer that keeps the panel closed.
  EXPECT_FALSE(OrvantaGdpr::_instance->GDPRpanel->ActiveInHierarchy());
}

TEST_F(ServicesTest, AskedForConsentNothingIsRecordedBeforeAYesNorAfterANo) {
  ScopedEnv gdpr("DUCKRAIL_ORVANTA_USEGDPR", "true");
  Game().GetPrefs().SetInt("LEVEL", 1);
  LoadLevel();
  Step(kFrame);
  // This reference stays usable through the reloads below because the instance is kept across
  // scenes.
  OrvantaGdpr& consent = *OrvantaGdpr::_instance;
  ASSERT_TRUE(consent.GDPRpanel->ActiveInHierarchy());
  // The level's start came while the panel waited for its answer.
  EXPECT_TRUE(Events().empty());
  // Would normally give a fail, a Retry click and a new start, the three events that appear once
  // consent is given.
  auto loseAndRetry = [&] {
    Ui().DisplayLosePanel();
    Ui().RestartLevel();
    Step(kFrame, 2);
  };
  consent.DeclineConsent();
  loseAndRetry();
  EXPECT_TRUE(Events().empty());
  EXPECT_TRUE(Analytics::Current().StoredEvents().empty());

  // A yes given later counts from then on.
  consent.AcceptConsent();
  loseAndRetry();
  // Events from before the yes were dropped, not queued: the list begins with the fail that came
  // after it.
  EXPECT_EQ(Events(),
            (std::vector<AnalyticsEvent>{ProgressionEvent{ProgressionStatus::Fail, "1", "", -1},
                                         DesignEvent{"Button", "Retry"},
                                         ProgressionEvent{ProgressionStatus::Start, "1", "", -1}}));
}

TEST_F(ServicesTest, WithTheAnalyticsSwitchOffNothingIsRecorded) {
  ScopedEnv off("DUCKRAIL_ORVANTA_USEANALYTICS", "false");
  LoadLevel();
  OrvantaDataManagement& data = *OrvantaDataManagement::instance;
  data.StartLevel(2);
  data.CompleteLevel(2, 50);
  data.ClickEvent("Button", "Next");
  // Goes past the facade straight to the analytics layer, which must obey the switch as well.
  OrvantaAnalytics::NewDesignEvent("", "");
  EXPECT_TRUE(Events().empty());
  EXPECT_TRUE(Analytics::Current().StoredEvents().empty());
}

TEST_F(ServicesTest, ALostRunLeavesStartFailAndRetryInTheEventTable) {
  Game().GetPrefs().SetInt("LEVEL", 1);
  ASSERT_TRUE(LoadScene(0));
  Step(kFrame, 2);
  Tap();
  StepSeconds(1.5f, kFrame);
  // The third hit brings up the lose panel within the call, with no frame in between.
  for (int i = 0; i < 3; ++i) Gm().PlayerGotDamaged();
  ASSERT_TRUE(Ui().losePanel->ActiveInHierarchy());
  SceneObject* retry = FindByName("Retry Button");
  ASSERT_NE(retry, nullptr);
  const auto corners = retry->GetComponent<UiRect>()->ScreenCorners();
  // The midpoint of two opposite corners is the button's centre, so the tap goes through real
  // pointer input and not through a direct call.
  Tap((corners[0] + corners[2]) * 0.5f);
  Step(kFrame, 2);
  // The events as analytics.sqlite holds them, in order.
  const std::vector<AnalyticsEvent> expected = {
      ProgressionEvent{ProgressionStatus::Start, "1", "", -1},
      ProgressionEvent{ProgressionStatus::Fail, "1", "", -1},
      DesignEvent{"Button", "Retry"},
      ProgressionEvent{ProgressionStatus::Start, "1", "", -1},
  };
  std::string error;
  // Opens the database a second time while the game still runs, so the events must already be on
  // disk and not wait for shutdown.
  auto reopened = Analytics::Open(dataDir.Path() / "analytics.sqlite", &error);
  ASSERT_NE(reopened, nullptr) << error;
  EXPECT_EQ(reopened->StoredEvents(), expected);
}

}  // namespace
}  // namespace duckrail
