/*
 * Fills one shared page with either the credits or the privacy text and raises it. Both entry
 * points read the settings record afresh and end in the same private Show.
 */
#include "game/ui/about_panel.h"

#include "engine/core/scene_object.h"
#include "engine/ui/text.h"
#include "game/services/orvanta_settings.h"
#include "game/ui/links.h"

namespace duckrail {

void AboutPanel::ShowCredits() {
  Show(creditsTitle, creditsText, OrvantaSettings::Load().creditsUrl);
}

void AboutPanel::ShowPrivacy() {
  Show(privacyTitle, privacyText, OrvantaSettings::Load().privacyPolicyUrl);
}

void AboutPanel::Show(const std::string& heading, const std::string& text, const std::string& url) {
  if (title) title->text = heading;
  if (body) body->text = text;
  if (pageButton) {
    pageButton->url = url;
    // Hides the button's whole object when the address is empty.
    pageButton->Owner().SetActive(!url.empty());
  }
  if (panel) panel->SetActive(true);
}

void AboutPanel::Close() {
  if (panel) panel->SetActive(false);
}

bool AboutPanel::IsShown() const {
  return panel && panel->ActiveSelf();
}

}  // namespace duckrail
