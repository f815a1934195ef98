/*
 * Sorts a horizontal intensity into three zones and words that same rule for output. The
 * classifier and the texts read the same two thresholds, so changing a constant moves both
 * together.
 */
#include "query/compass.h"

namespace boussa_cli {

CompassZone compass_zone(double horizontal_nt) {
  // The negated >= is true for NaN as well; a plain < would let NaN fail both tests and come out
  // as ok.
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

namespace {

// The cast drops the decimals std::to_string would print for a double: 2000.0 gives "2000". A
// fractional threshold would be shown truncated.
std::string nanotesla(double value) {
  return std::to_string(static_cast<long>(value));
}

}  // namespace

std::string compass_zone_bound(CompassZone zone) {
  switch (zone) {
    case CompassZone::unreliable:
      return "H < " + nanotesla(kCompassUnreliableBelowNt) + " nT";
    case CompassZone::caution:
      return "H < " + nanotesla(kCompassCautionBelowNt) + " nT";
    case CompassZone::ok:
      break;
  }
  return "H >= " + nanotesla(kCompassCautionBelowNt) + " nT";
}

std::string compass_convention() {
  return compass_zone_bound(CompassZone::unreliable) + " " +
         std::string(compass_zone_name(CompassZone::unreliable)) + ", " +
         nanotesla(kCompassUnreliableBelowNt) + " <= " +
         compass_zone_bound(CompassZone::caution) + " " +
         std::string(compass_zone_name(CompassZone::caution)) + ", otherwise " +
         std::string(compass_zone_name(CompassZone::ok));
}

}  // namespace boussa_cli
