/*
 * Binds the publisher services' component types under their content names, together with the few
 * fields and methods exposed by name, and adds the settings record's check to the validation run.
 */
#include "game/services/register.h"

#include "engine/content/component_types.h"
#include "game/services/orvanta_services.h"
#include "game/services/orvanta_settings.h"

namespace duckrail {

void RegisterServiceTypes() {
  AddOrvantaSettingsCheck();

  // The publisher services.
  ComponentType<OrvantaDataManagement>("OrvantaDataManagement");
  ComponentType<FacebookTracker>("FacebookTracker")
      .Field("initCalled", &FacebookTracker::initCalled)
      .RoutineMethod("ActivateEvent", &FacebookTracker::ActivateEvent);
  ComponentType<OrvantaGdpr>("OrvantaGdpr")
      .Field("GDPRpanel", &OrvantaGdpr::GDPRpanel)
      .Method("ShowGDPR", &OrvantaGdpr::ShowGDPR)
      .Method("AcceptConsent", &OrvantaGdpr::AcceptConsent)
      .Method("DeclineConsent", &OrvantaGdpr::DeclineConsent);
  // This type and the next are bound by name alone, with no field or method exposed here.
  ComponentType<OrvantaSocial>("OrvantaSocial");
  ComponentType<OrvantaAppTrackingTransparency>("OrvantaAppTrackingTransparency");
}

}  // namespace duckrail
