/*
 * Passes the game's events, consent answers and social requests on to the engine's platform
 * clients. Analytics calls from `OrvantaDataManagement` and `OrvantaFB` meet in
 * `OrvantaAnalytics`, where `MayRecord` decides whether they go further. The behaviours share a
 * singleton pattern: `KeepFirst` or its equivalent claims a static slot in `OnCreate`, and
 * `LeaveSlot` frees it in `OnDestroy`. The Facebook start runs from the tracking-permission
 * behaviour through `OrvantaFB` to `FacebookHelpers`, whose callback reports the first activation.
 */
#include "game/services/orvanta_services.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/platform/analytics.h"
#include "engine/platform/url_opener.h"
#include "engine/storage/prefs.h"
#include "game/services/orvanta_settings.h"

namespace duckrail {

RunRef<OrvantaDataManagement> OrvantaDataManagement::instance;
RunRef<FacebookTracker> FacebookTracker::instance;
RunRef<OrvantaGdpr> OrvantaGdpr::_instance;
RunRef<OrvantaSocial> OrvantaSocial::_instance;
RunRef<OrvantaAppTrackingTransparency> OrvantaAppTrackingTransparency::_instance;

namespace {

// The first instance keeps the slot and its object outlives scene loads; a later one removes
// itself. False for the later one.
template <class T>
bool KeepFirst(T& self, RunRef<T>& slot) {
  // The identity test lets the holder of the slot pass through again without being taken for a
  // duplicate.
  if (slot && slot.Get() != &self) {
    // `Destroy` is given the behaviour, not its owner, so other behaviours on the same object
    // stay.
    Destroy(self);
    return false;
  }
  slot = &self;
  self.Owner().KeepAcrossScenes();
  return true;
}

template <class T>
void LeaveSlot(T& self, RunRef<T>& slot) {
  // A rejected duplicate also gets `OnDestroy`; without this test its removal would empty the slot
  // that the first instance still holds.
  if (slot.Get() == &self) slot.Reset();
}

// The player's events may be recorded now: the analytics switch is on and, where the deployment
// asks for consent, the player has said yes. Before the answer and after a "no" nothing is kept.
bool MayRecord() {
  // Settings and answer are read afresh for every event, so a consent given in the panel counts
  // from the next event on.
  const OrvantaSettings settings = OrvantaSettings::Load();
  if (!settings.useAnalytics) return false;
  // The default of 0 makes a missing answer equal to a refusal. With `useGdpr` off the stored
  // answer is not consulted, so even a saved 0 does not stop recording.
  return !settings.useGdpr || Prefs::Current().GetInt(OrvantaGdpr::kConsentKey, 0) == 1;
}

}  // namespace

// --- analytics ---

void OrvantaAnalytics::NewProgressionEvent(std::string_view typeEvent, std::string_view level,
                                           std::string_view subLevel, std::int32_t score) {
  if (!MayRecord()) return;
  // `Start` is the fallback: any text other than exactly "Complete" or "Fail" is sent as a start.
  ProgressionStatus status = ProgressionStatus::Start;
  if (typeEvent == "Complete") {
    status = ProgressionStatus::Complete;
  } else if (typeEvent == "Fail") {
    status = ProgressionStatus::Fail;
  }
  Analytics::Current().NewProgressionEvent(status, level, subLevel, score);
}

void OrvantaAnalytics::NewDesignEvent(std::string_view eventId, std::string_view eventValue) {
  if (!MayRecord()) return;
  Analytics::Current().NewDesignEvent(eventId, eventValue);
}

void OrvantaDataManagement::OnCreate() {
  KeepFirst(*this, instance);
}

void OrvantaDataManagement::OnDestroy() {
  LeaveSlot(*this, instance);
}

void OrvantaDataManagement::StartLevel(int level) {
  // The score of -1 and the empty sub-level mark an event that carries neither; only
  // `CompleteLevel` passes a real score.
  OrvantaAnalytics::NewProgressionEvent("Start", std::to_string(level), "", -1);
}

void OrvantaDataManagement::CompleteLevel(int level, int score) {
  OrvantaAnalytics::NewProgressionEvent("Complete", std::to_string(level), "1", score);
}

void OrvantaDataManagement::FaliedLevel(int level) {
  OrvantaAnalytics::NewProgressionEvent("Fail", std::to_string(level), "", -1);
}

void OrvantaDataManagement::ClickEvent(std::string id, std::string eventValue) {
  OrvantaAnalytics::NewDesignEvent(id, eventValue);
}

// --- the tracker ---

void FacebookTracker::OnCreate() {
  if (instance && instance.Get() != this) {
    // Takes the whole object away, unlike `KeepFirst`, which removes just the behaviour.
    Destroy(Owner());
  } else {
    instance = this;
    Owner().KeepAcrossScenes();
  }
  SocialClient& client = SocialClient::Current();
  // `initCalled` covers the time between the request and its completion, when `IsInitialized` is
  // still false and a second `Init` would otherwise go out.
  if (!client.IsInitialized() && !initCalled) {
    client.Init();
    initCalled = true;
  }
}

void FacebookTracker::OnDestroy() {
  LeaveSlot(*this, instance);
}

void FacebookTracker::OnAppPause(bool paused) {
  Log::Info("App paused: {}", paused);
  // Only the return to the foreground counts as an activation.
  if (paused) return;
  SocialClient& client = SocialClient::Current();
  if (client.IsInitialized()) {
    client.ActivateApp();
    return;
  }
  if (!initCalled) {
    client.Init();
    initCalled = true;
  }
  // The client is not ready yet, so the activation is left to a routine that reports it once
  // initialisation has finished.
  StartRoutine(ActivateEvent());
}

Routine FacebookTracker::ActivateEvent() {
  // The condition looks the client up on each check instead of holding a reference across the
  // wait. There is no timeout: if the client never becomes ready, the activation is not reported.
  co_await Until([] { return SocialClient::Current().IsInitialized(); });
  Log::Info("Facebook Activate Event Logged");
  SocialClient::Current().ActivateApp();
}

// --- consent, social, tracking permission ---

void OrvantaGdpr::OnCreate() {
  KeepFirst(*this, _instance);
}

void OrvantaGdpr::OnStart() {
  // A duplicate may still reach its start before it is removed; it must not open a panel of its
  // own.
  if (_instance.Get() != this) return;
  // The stand-in publisher asks for consent until the player has answered once.
  if (OrvantaSettings::Load().useGdpr && !Prefs::Current().HasKey(kConsentKey)) ShowGDPR();
}

void OrvantaGdpr::OnDestroy() {
  LeaveSlot(*this, _instance);
}

void OrvantaGdpr::ShowGDPR() {
  // Without a panel nothing is shown and no answer is stored, so `MayRecord` goes on refusing
  // while `useGdpr` is on.
  if (GDPRpanel) GDPRpanel->SetActive(true);
}

void OrvantaGdpr::AcceptConsent() {
  Prefs::Current().SetInt(kConsentKey, 1);
  if (GDPRpanel) GDPRpanel->SetActive(false);
}

void OrvantaGdpr::DeclineConsent() {
  // A refusal is stored as 0 instead of being left out: `OnStart` tests for the key, so the player
  // is not asked again.
  Prefs::Current().SetInt(kConsentKey, 0);
  if (GDPRpanel) GDPRpanel->SetActive(false);
}

void OrvantaSocial::OnCreate() {
  KeepFirst(*this, _instance);
}

void OrvantaSocial::OnDestroy() {
  LeaveSlot(*this, _instance);
}

void OrvantaAppTrackingTransparency::OnCreate() {
  KeepFirst(*this, _instance);
}

void OrvantaAppTrackingTransparency::OnStart() {
  // Both conditions keep the client's start to one: a duplicate stops at the first, a repeated
  // start of the same instance at the second.
  if (_instance.Get() != this || started_) return;
  started_ = true;
  OrvantaFB::StartFacebook();
}

void OrvantaAppTrackingTransparency::OnDestroy() {
  LeaveSlot(*this, _instance);
}

// --- Facebook ---

void OrvantaFB::StartFacebook() {
  Log::Info("Initialize FaceBook");
  FacebookHelpers::Initialize();
}

void OrvantaFB::ShareOnFB(SocialCallback ShareCallback, std::string link) {
  SocialClient::Current().ShareLink({std::move(link), "", "", ""}, std::move(ShareCallback));
}

void OrvantaFB::RecommandApp(SocialCallback RecoCallback, bool OnlyForFriendsWhoPlay) {
  // Consent governs this event only; the request below is sent whether or not the event was
  // recorded.
  OrvantaAnalytics::NewDesignEvent("FBRecommandToAfriend", "Open");
  SocialAppRequest request;
  request.message = "Here is a free gift!";
  // Left unset otherwise, which puts no filter on the friends offered.
  if (OnlyForFriendsWhoPlay) request.filters = {"app_users"};
  SocialClient::Current().AppRequest(std::move(request), std::move(RecoCallback));
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Only a lower bound: an escaped byte takes three characters, so the string may still grow.
  out.reserve(text.size());
  for (char ch : text) {
    // Plain `char` may be signed. A byte such as 0xC3 would then be negative, and the shift below
    // would index outside `kHex`.
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      // High half first, then low: a space is 0x20, giving 2 and 0, so "%20". Text in UTF-8 is
      // escaped byte by byte, "é" becoming "%C3%A9".
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string OrvantaFB::InstagramLink(std::string_view userName) {
  // The empty result is the signal `LinkToInstagram` tests before opening anything, so no link
  // without a name leaves here.
  return userName.empty() ? std::string() : "instagram://user?username=" + PercentEncode(userName);
}

std::string OrvantaFB::TwitterLink(std::string_view userId) {
  return userId.empty() ? std::string() : "twitter://user?id=" + PercentEncode(userId);
}

void OrvantaFB::LinkToInstagram() {
  const std::string link = InstagramLink(OrvantaSettings::Load().instagramUserName);
  if (link.empty()) {
    Log::Warning("No Instagram account is set (instagramUserName): nothing to open");
    return;
  }
  UrlOpener::Current().Open(link);
}

void OrvantaFB::LinkToTwitter() {
  const std::string link = TwitterLink(OrvantaSettings::Load().twitterUserId);
  if (link.empty()) {
    Log::Warning("No Twitter account is set (twitterUserId): nothing to open");
    return;
  }
  UrlOpener::Current().Open(link);
}

void OrvantaFB::LogInFB(SocialCallback AuthCallback) {
  SocialClient& client = SocialClient::Current();
  // A player who is already logged in ends here, and `AuthCallback` is not called.
  if (client.IsLoggedIn()) return;
  client.LogInWithPublishPermissions({"public_profile", "email"}, std::move(AuthCallback));
}

void OrvantaFB::GetFacebookInfo(SocialCallback callback) {
  SocialClient::Current().GraphRequest({"/me?fields=id,name,email", HttpMethod::Get, {}},
                                       std::move(callback));
}

void OrvantaFB::printAll(const SocialResult& result) {
  // The order ranks the outcomes: a result with both an error and `cancelled` set is logged as an
  // error, and an empty response is reported only when neither applies.
  if (!result.error.empty()) {
    Log::Info("Error - Check log for details");
  } else if (result.cancelled) {
    Log::Info("Cancelled - Check log for details");
  } else if (result.rawResult.empty()) {
    Log::Info("Empty Response");
  } else {
    Log::Info("Success - Check log for details");
  }
}

void FacebookHelpers::Initialize() {
  const OrvantaSettings settings = OrvantaSettings::Load();
  if (!settings.useFacebook) return;
  SocialClient& client = SocialClient::Current();
  // A client that is already running gets an activation only; the options below are not applied to
  // it.
  if (client.IsInitialized()) {
    client.ActivateApp();
    return;
  }
  SocialInitOptions options;
  options.appId = settings.facebookGameID;
  options.clientToken = "";
  options.cookie = true;
  options.logging = true;
  options.status = true;
  options.xfbml = false;
  options.frictionlessRequests = true;
  options.authResponse = "";
  options.locale = "en_US";
  // Both callbacks are static functions, so they depend on no object that might be gone when the
  // client calls them.
  client.Init(options, &FacebookHelpers::InitCallback, &FacebookHelpers::OnOverlayVisibility);
}

void FacebookHelpers::InitCallback() {
  SocialClient& client = SocialClient::Current();
  // The callback also runs after a failed start, so success has to be checked before reporting the
  // activation.
  if (client.IsInitialized()) {
    client.ActivateApp();
  } else {
    Log::Info("Failed to Initialize the Facebook SDK");
  }
}

void FacebookHelpers::OnOverlayVisibility(bool /*isGameShown*/) {}

}  // namespace duckrail
