// How far a magnetic compass can be trusted, from the horizontal intensity.
#ifndef BOUSSA_FRONTEND_QUERY_COMPASS_H
#define BOUSSA_FRONTEND_QUERY_COMPASS_H

#include <string>
#include <string_view>

namespace boussa_cli {

enum class CompassZone { ok, caution, unreliable };

// Horizontal intensity below which the compass is unreliable (the blackout
// zone), and below which it calls for caution, in nT (the unit of the bundled
// model). The tool's own convention: a needle aligns with a weak horizontal
// field slowly, and local disturbances of a few hundred nT turn it.
inline constexpr double kCompassUnreliableBelowNt = 2000.0;
inline constexpr double kCompassCautionBelowNt = 6000.0;

// compass_zone - the zone of a horizontal intensity.
//
// Given:   horizontal_nt  H, in nT
// Returned: unreliable where H < 2000, caution where 2000 <= H < 6000,
//           otherwise ok (NaN: unreliable, since there is no field to follow)
CompassZone compass_zone(double horizontal_nt);

// compass_zone_name - the zone as written in output: "ok", "caution" or
// "unreliable".
std::string_view compass_zone_name(CompassZone zone);

// compass_zone_bound - where a zone ends, for legends: "H < 2000 nT" for
// unreliable, "H < 6000 nT" for caution, "H >= 6000 nT" for ok.
std::string compass_zone_bound(CompassZone zone);

// compass_convention - the whole rule in words, for help texts:
// "H < 2000 nT unreliable, 2000 <= H < 6000 nT caution, otherwise ok".
std::string compass_convention();

}  // namespace boussa_cli

#endif
