/*
 * Opens web addresses from clicked text and buttons, and hands profile links to the social
 * service. A text click is resolved to a link identifier, logged in escaped form and then given to
 * the URL opener. Social buttons can also be asked beforehand whether their account is configured.
 */
#include "game/ui/links.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/platform/url_opener.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "game/services/orvanta_services.h"
#include "game/services/orvanta_settings.h"

namespace duckrail {

// The limit counts input bytes before escaping, so the result can be longer: "a\nbcd" with limit 3
// gives "a\x0ab... (5 bytes)".
std::string LoggableText(std::string_view text, std::size_t limit) {
  std::string out;
  for (char ch : text.substr(0, limit)) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) {
      out += fmt::format("\\x{:02x}", c);
    } else {
      out.push_back(ch);
    }
  }
  if (text.size() > limit) out += fmt::format("... ({} bytes)", text.size());
  return out;
}

void LinkText::OnCreate() {
  if (!textMessage) textMessage = Owner().GetComponent<Text>();
}

void LinkText::OnPointerClick(const PointerEvent& event) {
  if (!textMessage) return;
  const std::optional<std::string> link = textMessage->LinkAt(event.position);
  if (!link || link->empty()) return;
  Log::Info("Open link {}", LoggableText(*link));
  // The opener refuses what is not a plain web address (spaces, control characters, ...).
  UrlOpener::Current().Open("http://" + *link);
}

void UrlButton::OpenURL() {
  OrvantaAnalytics::NewDesignEvent("", "");
  UrlOpener::Current().Open(url);
}

// Judges by the handler names bound to the button, so one class serves both profiles. An object
// without a Button counts as set.
bool SocialButton::AccountSet() const {
  const Button* button = Owner().GetComponent<Button>();
  if (!button) return true;
  const OrvantaSettings settings = OrvantaSettings::Load();
  for (const UiBinding& binding : button->onClick) {
    if (binding.method == "LinkInsta" && settings.instagramUserName.empty()) return false;
    if (binding.method == "LinkTwitter" && settings.twitterUserId.empty()) return false;
  }
  return true;
}

void SocialButton::LinkInsta() {
  OrvantaFB::LinkToInstagram();
}

void SocialButton::LinkTwitter() {
  OrvantaFB::LinkToTwitter();
}

}  // namespace duckrail
