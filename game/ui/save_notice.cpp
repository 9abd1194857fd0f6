#include "game/ui/save_notice.h"

#include <string>

#include "engine/storage/prefs.h"
#include "engine/ui/text.h"

namespace duckrail {

void SaveNotice::OnStart() {
  OnUpdate();
}

void SaveNotice::OnUpdate() {
  Prefs& prefs = Prefs::Current();
  // Tries at most every few seconds of real time, whatever the frame rate.
  prefs.RetrySaving();
  if (!text) return;
  std::string problem = prefs.SaveProblem();
  text->SetEnabled(!problem.empty());
  if (text->text != problem) text->text = std::move(problem);
}

}  // namespace duckrail
