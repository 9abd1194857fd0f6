// The bridge to the publisher's services: progression analytics, the Facebook client's start and
// app activations, the social profile links, and the consent panel.
//
// The singletons live on one object that survives scene loads ("Orvanta Services", placed
// first in the start-up scene and in every level, so a level opened directly has them too).
// They keep the first instance: a later copy removes itself, and a later tracker removes its
// whole object. Everything reaches the engine's local stand-ins: `Analytics` records the events
// in analytics.sqlite, `SocialClient` records the client's calls, `UrlOpener` opens links
// without a shell.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/platform/social_client.h"

namespace duckrail {

class SceneObject;

/// The publisher library's analytics calls the game uses. An event is recorded only while the
/// settings record's analytics switch is on and, when it asks for consent (`useGdpr`), only once
/// the player has accepted: nothing before the answer, nothing after a refusal.
class OrvantaAnalytics {
 public:
  /// A level "Start", "Complete" or "Fail" with its level, sub-level and score.
  static void NewProgressionEvent(std::string_view typeEvent, std::string_view level,
                                  std::string_view subLevel, std::int32_t score);
  /// A design event by identifier, with a value.
  static void NewDesignEvent(std::string_view eventId, std::string_view eventValue);
};

/// The game's analytics facade: one fixed event per game event.
class OrvantaDataManagement : public Behaviour {
 public:
  /// The registered instance.
  static RunRef<OrvantaDataManagement> instance;

  void OnCreate() override;
  void OnDestroy() override;

  /// ("Start", level, "", -1).
  void StartLevel(int level);
  /// ("Complete", level, "1", score).
  void CompleteLevel(int level, int score);
  /// ("Fail", level, "", -1).
  void FaliedLevel(int level);
  /// A design event (id, value), e.g. ("Button", "Next").
  void ClickEvent(std::string id, std::string eventValue);
};

/// Tells the Facebook client of every return to the foreground.
class FacebookTracker : public Behaviour {
 public:
  /// The registered instance.
  static RunRef<FacebookTracker> instance;
  /// This object has asked the client to initialise.
  bool initCalled = false;

  void OnCreate() override;
  void OnDestroy() override;
  void OnAppPause(bool paused) override;

  /// Waits for the client to be ready, then reports an app activation.
  Routine ActivateEvent();
};

/// Shows the consent panel when the publisher library asks for the player's consent.
class OrvantaGdpr : public Behaviour {
 public:
  /// The registered instance.
  static RunRef<OrvantaGdpr> _instance;
  /// The consent panel.
  Ref<SceneObject> GDPRpanel;
  /// The key of the player's answer in the saves (1 accepted, 0 declined).
  static constexpr std::string_view kConsentKey = "GDPR_CONSENT";

  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

  /// Activates the consent panel.
  void ShowGDPR();
  /// The panel's accept button: stores the answer and hides the panel.
  void AcceptConsent();
  /// The panel's decline button: stores the answer and hides the panel.
  void DeclineConsent();
};

/// The publisher library's social side; only registers itself.
class OrvantaSocial : public Behaviour {
 public:
  /// The registered instance.
  static RunRef<OrvantaSocial> _instance;
  void OnCreate() override;
  void OnDestroy() override;
};

/// The publisher library's tracking-permission step. Its registered instance finishes the
/// start-up step at its first frame (no prompt on a desktop) and then starts the Facebook
/// client: once per run.
class OrvantaAppTrackingTransparency : public Behaviour {
 public:
  /// The registered instance.
  static RunRef<OrvantaAppTrackingTransparency> _instance;
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  bool started_ = false;
};

/// Facebook operations of the game.
class OrvantaFB {
 public:
  /// Logs "Initialize FaceBook" and initialises the client through FacebookHelpers.
  static void StartFacebook();
  /// Shares `link`.
  static void ShareOnFB(SocialCallback ShareCallback, std::string link);
  /// Reports the design event ("FBRecommandToAfriend", "Open"), then sends a gift request.
  static void RecommandApp(SocialCallback RecoCallback, bool OnlyForFriendsWhoPlay);
  /// Opens the publisher's Instagram profile in the Instagram app.
  static void LinkToInstagram();
  /// Opens the publisher's Twitter profile in the Twitter app.
  static void LinkToTwitter();
  /// Logs the player in with publish permissions unless already logged in.
  static void LogInFB(SocialCallback AuthCallback);
  /// Asks the Graph API for the player's id, name and e-mail.
  static void GetFacebookInfo(SocialCallback callback);
  /// Logs how a request ended (never its raw text).
  static void printAll(const SocialResult& result);
  /// The Instagram profile link for `userName` (percent-encoded), or "" for an empty name.
  static std::string InstagramLink(std::string_view userName);
  /// The Twitter profile link for `userId` (percent-encoded), or "" for an empty id.
  static std::string TwitterLink(std::string_view userId);
};

/// Starting the Facebook client with the settings record.
class FacebookHelpers {
 public:
  /// Initialises the client when the settings ask for Facebook.
  static void Initialize();
  /// The end of the initialisation.
  static void InitCallback();
  /// The client's overlay visibility callback; does nothing.
  static void OnOverlayVisibility(bool isGameShown);
};

/// `text` with every byte outside letters, digits and "-._~" as %XX.
std::string PercentEncode(std::string_view text);

}  // namespace duckrail
