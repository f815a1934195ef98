// What the three evaluation stages share: the caller's inputs, which caches
// the call must rebuild, and the degree-to-radian factor.
#ifndef BOUSSA_EVAL_EVALUATION_H
#define BOUSSA_EVAL_EVALUATION_H

namespace boussa {

// pi/180 as the float nearest to it; angles in degrees are multiplied by it on
// the way in and divided by it on the way out.
inline constexpr float kDegToRad = 0.017453292f;

struct EvalInputs {
  float altKm;   // above the WGS 84 ellipsoid
  float latDeg;  // geodetic
  float lonDeg;
  float timeYears;  // decimal year
};

// Which cached results this evaluation recomputes: the geocentric position and
// Legendre values (altitude or latitude changed), the longitude tables, the
// time-adjusted coefficients.
struct CacheMisses {
  bool position;
  bool longitude;
  bool time;
};

}  // namespace boussa

#endif
