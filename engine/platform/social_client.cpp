/*
 * Plays the social network's part locally: requests are logged, appended to `calls_` and answered
 * through `Answer` with the one configured `reply_`, all before the method returns. Logging comes
 * before recording because the request is moved into `calls_`, and recording comes before the
 * callback so that the callback already finds its own call there. Initialisation differs in that
 * it may be parked in `pendingInits_` until `CompleteInit`. The masking helpers keep the secret
 * values they recognise out of logged addresses.
 */
#include "engine/platform/social_client.h"

#include <fmt/ranges.h>

#include <utility>

#include "engine/core/log.h"
#include "engine/core/run_state.h"

namespace duckrail {
namespace {

// The upper-case HTTP spelling, used for the log line; the final return serves only values outside
// the enumerators.
std::string_view MethodName(HttpMethod method) {
  switch (method) {
    case HttpMethod::Get:
      return "GET";
    case HttpMethod::Post:
      return "POST";
    case HttpMethod::Delete:
      return "DELETE";
  }
  return "GET";
}

// Matches regardless of ASCII case and anywhere in the name, so "access_token" and "AppKey" count,
// and so does "monkey": masking too much is accepted here. The short words must be the whole name,
// so "code" counts but "zipcode" does not.
bool NamesASecret(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (std::string_view word :
       {"token", "secret", "key", "password", "passwd", "auth", "signature"}) {
    if (lower.find(word) != std::string::npos) return true;
  }
  // Short names that would match too much as parts of other words.
  for (std::string_view word : {"code", "sig", "pwd"}) {
    if (lower == word) return true;
  }
  return false;
}

// Appends `pairs` ("a=1&b=2", the part after '?' or '#') with the values of secret names masked.
void AppendMaskedPairs(std::string_view pairs, std::string& out) {
  size_t i = 0;
  // With <= the loop also visits the empty pair after a trailing separator; `substr` allows a
  // start equal to the size. `i` then becomes size + 1 and ends the loop.
  while (i <= pairs.size()) {
    size_t pairEnd = pairs.find_first_of("&;", i);
    if (pairEnd == std::string_view::npos) pairEnd = pairs.size();
    std::string_view pair = pairs.substr(i, pairEnd - i);
    // Splits at the first '=', so a value that holds more of them is masked whole: "token=a=b&x=1"
    // becomes "token=***&x=1".
    size_t equals = pair.find('=');
    if (equals != std::string_view::npos && NamesASecret(pair.substr(0, equals))) {
      out.append(pair.substr(0, equals + 1)).append("***");
    } else {
      out.append(pair);
    }
    // Puts back the separator that was found, '&' or ';', so the text keeps its shape apart from
    // the masked values.
    if (pairEnd < pairs.size()) out.push_back(pairs[pairEnd]);
    i = pairEnd + 1;
  }
}

}  // namespace

std::string MaskSecrets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A user part ("//user:password@host") is a secret as a whole.
  size_t pathStart = 0;
  // Only a "//" before any '?' or '#' introduces an authority; one inside a query value does not.
  // Without a '?' or '#' the search gives npos, which is greater than any position, so the test
  // still holds.
  if (size_t slashes = text.find("//");
      slashes != std::string_view::npos && text.find_first_of("?#") > slashes) {
    size_t authorityEnd = text.find_first_of("/?#", slashes + 2);
    if (authorityEnd == std::string_view::npos) authorityEnd = text.size();
    std::string_view authority = text.substr(slashes + 2, authorityEnd - slashes - 2);
    // The last '@' ends the user part, so a password that itself contains '@' is hidden
    // completely.
    size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
      out.append(text.substr(0, slashes + 2)).append("***");
      pathStart = slashes + 2 + at;
    }
  }
  size_t mark = text.find_first_of("?#", pathStart);
  if (mark == std::string_view::npos) mark = text.size();
  out.append(text.substr(pathStart, mark - pathStart));
  // The query and the fragment ("#access_token=...") are both lists of pairs.
  while (mark < text.size()) {
    out.push_back(text[mark]);
    // A query ends at the first '#', which starts the fragment on the next round. A fragment runs
    // to the end of the text, even if it holds a '?' or another '#'.
    size_t next = text[mark] == '?' ? text.find('#', mark + 1) : std::string_view::npos;
    if (next == std::string_view::npos) next = text.size();
    AppendMaskedPairs(text.substr(mark + 1, next - mark - 1), out);
    mark = next;
  }
  return out;
}

SocialClient& SocialClient::Current() {
  return RunState::Current().Get<CurrentService<SocialClient>>().Get(
      [] { return std::make_unique<SocialClient>(); });
}

void SocialClient::SetCurrent(SocialClient* client) {
  RunState::Current().Get<CurrentService<SocialClient>>().Install(client);
}

void SocialClient::Init(const SocialInitOptions& options, std::function<void()> onInitComplete,
                        std::function<void(bool)> onVisibilityChange) {
  // The application id is harmless, but the client token is a secret: neither is printed.
  Log::Info("social: Init with the game's settings, locale {}", options.locale);
  // The two flags must be taken before the callbacks are moved away below.
  SocialInit call{options, static_cast<bool>(onInitComplete),
                  static_cast<bool>(onVisibilityChange)};
  // An initialisation without a visibility callback keeps the one given earlier.
  if (onVisibilityChange) onVisibilityChange_ = std::move(onVisibilityChange);
  StartInit(std::move(call), std::move(onInitComplete));
}

void SocialClient::Init(std::function<void()> onInitComplete) {
  Log::Info("social: Init with the client's own settings");
  SocialInit call{std::nullopt, static_cast<bool>(onInitComplete), false};
  StartInit(std::move(call), std::move(onInitComplete));
}

// Both `Init` overloads end here. Success is sticky: once `initialized_` is true, a later failed
// initialisation does not clear it.
void SocialClient::StartInit(SocialInit call, std::function<void()> onInitComplete) {
  calls_.push_back(std::move(call));
  if (!initAtOnce_) {
    // An empty callback is queued too, so that `PendingInits` counts this initialisation.
    pendingInits_.push_back(std::move(onInitComplete));
    return;
  }
  initialized_ = initialized_ || initSucceeds_;
  // Runs after `initialized_` is updated, so the callback can ask `IsInitialized` for the outcome.
  if (onInitComplete) onInitComplete();
}

void SocialClient::CompleteInit(bool success) {
  initialized_ = initialized_ || success;
  // Callbacks may start another initialisation; that one waits for the next call.
  std::vector<std::function<void()>> waiting = std::exchange(pendingInits_, {});
  for (auto& callback : waiting) {
    if (callback) callback();
  }
}

void SocialClient::ActivateApp() {
  Log::Info("social: ActivateApp");
  calls_.push_back(SocialActivateApp{});
}

void SocialClient::LogInWithPublishPermissions(std::vector<std::string> permissions,
                                               SocialCallback callback) {
  Log::Info("social: LogInWithPublishPermissions {}", permissions);
  calls_.push_back(SocialLogIn{std::move(permissions)});
  // Set before the answer so that the callback sees the new state. An error or a cancel leaves an
  // earlier log in as it was, and the default reply is a cancel.
  if (reply_.error.empty() && !reply_.cancelled) loggedIn_ = true;
  Answer(callback);
}

void SocialClient::ShareLink(SocialShareLink request, SocialCallback callback) {
  Log::Info("social: ShareLink {:?}", MaskSecrets(request.contentUrl));
  calls_.push_back(std::move(request));
  Answer(callback);
}

void SocialClient::AppRequest(SocialAppRequest request, SocialCallback callback) {
  Log::Info("social: AppRequest {:?} filters {}", request.message, request.filters);
  calls_.push_back(std::move(request));
  Answer(callback);
}

void SocialClient::GraphRequest(SocialGraphRequest request, SocialCallback callback) {
  // Form values can carry tokens, so only the query (masked) and the field names are shown.
  std::vector<std::string> fields;
  for (const auto& [name, value] : request.formData) fields.push_back(name);
  Log::Info("social: GraphRequest {} {:?} form {}", MethodName(request.method),
            MaskSecrets(request.query), fields);
  calls_.push_back(std::move(request));
  Answer(callback);
}

void SocialClient::Answer(const SocialCallback& callback) const {
  if (callback) callback(reply_);
}

}  // namespace duckrail
