/*
 * Sorts a horizontal intensity in nT into one of three compass zones and gives each zone its name.
 */
#include "compass.h"

namespace boussa_cli {

CompassZone compass_zone(double horizontal_nt) {
  // Negated so that NaN also counts as unreliable; a value exactly on a threshold gets the better
  // zone.
  if (!(horizontal_nt >= kCompassUnreliableBelowNt)) return CompassZone::unreliable;
  if (horizontal_nt < kCompassCautionBelowNt) return CompassZone::caution;
  return CompassZone::ok;
}

std::string_view compass_zone_name(CompassZone zone) {
  switch (zone) {
    case CompassZone::ok:
      return "ok";
    case CompassZone::caution:
      return "caution";
    case CompassZone::unreliable:
      break;
  }
  return "unreliable";
}

}  // namespace boussa_cli
