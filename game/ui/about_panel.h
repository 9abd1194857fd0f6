// The credits and the privacy text, shown in the game itself over the settings panel so that
// they can be read offline. A page button opens the deployment's own page for the text shown,
// and only where the deployment sets one (`creditsUrl`, `privacyPolicyUrl` of the settings
// record); the shipped game has none, so the button stays hidden.
#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace duckrail {

class SceneObject;
class Text;
class UrlButton;

/// The settings panel's credits and privacy page.
class AboutPanel : public Behaviour {
 public:
  /// The page, shown over the settings window.
  Ref<SceneObject> panel;
  /// The page's heading and text.
  Ref<Text> title;
  Ref<Text> body;
  /// Opens the deployment's page for the text shown; hidden when there is none.
  Ref<UrlButton> pageButton;
  std::string creditsTitle;
  std::string creditsText;
  std::string privacyTitle;
  std::string privacyText;

  /// Shows the credits.
  void ShowCredits();
  /// Shows what the game keeps and reports.
  void ShowPrivacy();
  /// Hides the page, back to the settings.
  void Close();
  /// True while the page is shown.
  bool IsShown() const;

 private:
  void Show(const std::string& heading, const std::string& text, const std::string& url);
};

}  // namespace duckrail
