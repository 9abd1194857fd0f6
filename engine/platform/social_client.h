// A local stand-in for the social network's client library.
//
// The game talks to it as it would to the real client (initialise, is-initialised, app
// activation, log in, share a link, app request, Graph API request). Nothing leaves the
// machine: each call is recorded in `Calls()` and written as one log line, and each request's
// callback is answered at once with the reply set by `SetReply` (by default a cancelled
// request, as nothing was sent). Tokens and secrets never reach the log: a client token is not
// shown, and query and fragment values with secret names and user parts of addresses are masked.
// The status queries (`IsInitialized`, `IsLoggedIn`) are polled every frame by some callers, so
// they are neither recorded nor logged.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace duckrail {

/// The answer to one request.
struct SocialResult {
  std::string error;       ///< non-empty when the request failed
  bool cancelled = false;  ///< true when the player backed out
  std::string rawResult;   ///< the response text as it came
  bool operator==(const SocialResult&) const = default;
};

/// Receives the answer to a request.
using SocialCallback = std::function<void(const SocialResult&)>;

/// Settings for an initialisation the game configures itself.
struct SocialInitOptions {
  std::string appId;
  std::string clientToken;  ///< never logged
  bool cookie = true;
  bool logging = true;
  bool status = true;
  bool xfbml = false;
  bool frictionlessRequests = true;
  std::string authResponse;
  std::string locale = "en_US";
  bool operator==(const SocialInitOptions&) const = default;
};

/// HTTP methods of a Graph API request.
enum class HttpMethod { Get, Post, Delete };

/// A recorded initialisation; `options` is empty for one with the client's own settings.
struct SocialInit {
  std::optional<SocialInitOptions> options;
  bool hasCompletionCallback = false;
  bool hasVisibilityCallback = false;
  bool operator==(const SocialInit&) const = default;
};

/// A recorded app activation.
struct SocialActivateApp {
  bool operator==(const SocialActivateApp&) const = default;
};

/// A log in asking for publish permissions.
struct SocialLogIn {
  std::vector<std::string> permissions;
  bool operator==(const SocialLogIn&) const = default;
};

/// A request to share a link.
struct SocialShareLink {
  std::string contentUrl;
  std::string title;
  std::string description;
  std::string photoUrl;  ///< empty for no photo
  bool operator==(const SocialShareLink&) const = default;
};

/// A request to invite friends or send them something.
struct SocialAppRequest {
  std::string message;
  std::vector<std::string> to;       ///< empty: the player picks
  std::vector<std::string> filters;  ///< e.g. {"app_users"}; empty for no filter
  std::vector<std::string> excludeIds;
  std::optional<int> maxRecipients;
  std::string data;
  std::string title;
  bool operator==(const SocialAppRequest&) const = default;
};

/// A Graph API request.
struct SocialGraphRequest {
  std::string query;  ///< e.g. "/me?fields=id,name,email"
  HttpMethod method = HttpMethod::Get;
  std::map<std::string, std::string> formData;
  bool operator==(const SocialGraphRequest&) const = default;
};

/// One recorded call.
using SocialCall = std::variant<SocialInit, SocialActivateApp, SocialLogIn, SocialShareLink,
                                SocialAppRequest, SocialGraphRequest>;

/// The stand-in social network client.
class SocialClient {
 public:
  /// The client the current run uses; a built-in one until another is installed.
  static SocialClient& Current();
  /// Installs `client` (not owned; it must outlive its time in the slot). Null puts back the
  /// built-in client.
  static void SetCurrent(SocialClient* client);

  /// Initialises with the game's settings. `onInitComplete` runs when initialisation ends,
  /// whether it worked or not; `onVisibilityChange` is kept for the client's overlays.
  void Init(const SocialInitOptions& options, std::function<void()> onInitComplete = {},
            std::function<void(bool)> onVisibilityChange = {});
  /// Initialises with the client's own settings.
  void Init(std::function<void()> onInitComplete = {});
  /// True once an initialisation has succeeded.
  bool IsInitialized() const { return initialized_; }
  /// Reports that the app was opened or came back to the foreground.
  void ActivateApp();
  /// True when a player is logged in.
  bool IsLoggedIn() const { return loggedIn_; }
  /// Logs in asking for `permissions`; a reply without error or cancel logs the player in.
  void LogInWithPublishPermissions(std::vector<std::string> permissions,
                                   SocialCallback callback = {});
  /// Shares a link.
  void ShareLink(SocialShareLink request, SocialCallback callback = {});
  /// Sends an app request.
  void AppRequest(SocialAppRequest request, SocialCallback callback = {});
  /// Sends a Graph API request.
  void GraphRequest(SocialGraphRequest request, SocialCallback callback = {});

  /// The calls so far, oldest first.
  const std::vector<SocialCall>& Calls() const { return calls_; }
  /// Forgets the recorded calls.
  void ClearCalls() { calls_.clear(); }
  /// The answer every later request gets.
  void SetReply(SocialResult reply) { reply_ = std::move(reply); }
  /// Sets whether a player counts as logged in.
  void SetLoggedIn(bool loggedIn) { loggedIn_ = loggedIn; }
  /// When true (the default) an initialisation ends inside `Init`; when false it waits for
  /// `CompleteInit`, as a slow network would make it.
  void SetInitCompletesAtOnce(bool atOnce) { initAtOnce_ = atOnce; }
  /// Whether initialisations that end inside `Init` succeed (default true).
  void SetInitSucceeds(bool succeeds) { initSucceeds_ = succeeds; }
  /// Ends the waiting initialisations with `success` and runs their completion callbacks.
  void CompleteInit(bool success);
  /// Initialisations waiting for `CompleteInit`.
  int PendingInits() const { return static_cast<int>(pendingInits_.size()); }

 private:
  void StartInit(SocialInit call, std::function<void()> onInitComplete);
  void Answer(const SocialCallback& callback) const;

  std::vector<SocialCall> calls_;
  std::vector<std::function<void()>> pendingInits_;
  std::function<void(bool)> onVisibilityChange_;
  SocialResult reply_{"", true, ""};
  bool initialized_ = false;
  bool loggedIn_ = false;
  bool initAtOnce_ = true;
  bool initSucceeds_ = true;
};

/// `text` with "***" for the values of its query and fragment keys ("?a=1&b=2", "#a=1") that
/// name a token, secret, key, password, signature or authorisation (or are "code" or "sig"),
/// and for a user part ("//user:password@host").
std::string MaskSecrets(std::string_view text);

}  // namespace duckrail
