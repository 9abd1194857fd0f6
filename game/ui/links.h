// Ways out of the game: links inside a text, buttons that open one address, and the buttons
// that open the publisher's profiles in the social apps. Every address goes through the
// process's URL opener, which checks it and starts the desktop's opener without a shell.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/ui/pointer.h"

namespace duckrail {

class Text;

/// Makes the links of a text widget clickable: a click on a link's words opens
/// "http://" + its identifier.
class LinkText : public Behaviour, public PointerHandler {
 public:
  /// The text with `<link="id">` markup; this object's own text when not set.
  Ref<Text> textMessage;

  void OnCreate() override;
  void OnPointerClick(const PointerEvent& event) override;
};

/// A button that opens one fixed address.
class UrlButton : public Behaviour {
 public:
  /// The address to open.
  std::string url;
  /// Reports an empty design event, then opens `url`.
  void OpenURL();
};

/// The pair of buttons that open the publisher's profiles. A button whose account the
/// deployment has not set is hidden by the settings panel: it would open nothing.
class SocialButton : public Behaviour {
 public:
  /// False when this object's button opens a profile whose account is not set.
  bool AccountSet() const;
  /// The Instagram profile.
  void LinkInsta();
  /// The Twitter profile.
  void LinkTwitter();
};

/// `text` as a log line may show it: control characters escaped, at most `limit` bytes.
std::string LoggableText(std::string_view text, std::size_t limit = 200);

}  // namespace duckrail
