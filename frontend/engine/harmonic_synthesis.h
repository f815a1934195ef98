// The field of a HarmonicModel of any degree, summed in binary64, and its exact
// annual change, at geodetic or geocentric places.
#ifndef BOUSSA_FRONTEND_ENGINE_HARMONIC_SYNTHESIS_H
#define BOUSSA_FRONTEND_ENGINE_HARMONIC_SYNTHESIS_H

#include <vector>

#include "engine/earth_frames.h"
#include "engine/harmonic_model.h"

namespace boussa_cli {

// The field and its yearly rate of change in the local geodetic frame: X, Y, Z
// in the model's unit (nT) and dX, dY, dZ in that unit per year.
struct LocalField {
  LocalVector field;
  LocalVector change;
};

// The field and its yearly rate of change in the geocentric spherical frame:
// B_r, B_theta, B_phi and their rates.
struct SphericalField {
  SphericalVector field;
  SphericalVector change;
};

// Highest degree the synthesis sums: beyond it the Legendre values it carries
// (scaled by 1 / sin^m of the colatitude, up to 1e291 at the poles at this
// degree) would overflow near the poles.
inline constexpr int kMaxSynthesisDegree = 1400;

// A model prepared for summing, with the caches of its evaluations.
//
// The method. The potential is V = a sum_n (a/r)^(n+1) sum_m (g cos m lon + h
// sin m lon) P_nm(cos theta), Schmidt quasi-normalised P_nm, a = 6371.2 km, g
// and h linear in time, and the field B = -grad V. The Legendre functions are
// carried divided by sin^m theta and multiplied by (a/r)^(n+2), order by
// order along the degree (the standard three-term recursion of each column,
// seeded by the sectoral values): the modified forward column method of S. A.
// Holmes and W. E. Featherstone, J. Geodesy 76, 279-299 (2002), in Schmidt
// normalisation. Their theta derivatives come from the identity dP_nm/dtheta =
// (n cos theta P_nm - sqrt(n^2 - m^2) P_n-1,m) / sin theta, which holds the
// 1 / sin theta exactly for m >= 1, and for m = 0 from dP_n0/dtheta =
// -sqrt(n (n + 1) / 2) P_n1. Each order's sums over the degree (for the
// radial, colatitudinal and longitudinal components, of g and h at the epoch
// and of their rates) are then combined with cos m lon and sin m lon and the
// powers of sin theta: the sine of the colatitude appears only as a factor,
// never a divisor, so the poles (sin theta = 0) give the limit of their
// neighbourhood and B_phi there is that limit along the meridian of the
// longitude given. Stable to kMaxSynthesisDegree at and above the surface
// (deep below the reference sphere (a/r)^n overflows first).
//
// The annual change is the synthesis of the rates (the time derivative of the
// linear model), not a difference of two evaluations.
//
// Caches: an evaluation at the same radius and colatitude as the last (a walk
// along a parallel, or through time at one place) reuses the order sums and
// costs O(degree) instead of O(degree^2); one at the same geodetic latitude and
// height, or radius and colatitude, reuses the position's conversion.
//
// Accuracy: against GeographicLib's SphericalHarmonic (Clenshaw summation) on
// random models whose coefficients fall off as n^-1.5, at 2000 random places
// from 0 to 1000 km, the poles among them: each component within 1e-14 of |B|
// at degree 13, 2e-13 at degree 200 and 2e-12 at degree 1000.
//
// Copies evaluate on their own; one object must not be used by two threads at
// once.
class HarmonicSynthesis {
 public:
  // Given:   model       the coefficients
  //          max_degree  highest degree summed, 0 or more; beyond the model's
  //                      own degree the whole model is summed
  // Notes:   throws std::invalid_argument for a negative max_degree or one
  //          that with the model's degree exceeds kMaxSynthesisDegree.
  HarmonicSynthesis(const HarmonicModel &model, int max_degree);

  // The degree summed and the model's epoch.
  int degree() const { return degree_; }
  double epoch() const { return epoch_; }

  // geodetic_field - the field at a geodetic point.
  //
  // Given:   point  latitude -90..90, longitude, height above WGS 84 (km)
  //          year   decimal year; the model holds linearly on either side of
  //                 its epoch
  // Returned: X, Y, Z and their rates in the local geodetic frame
  // Notes:   the spherical components (spherical_field) turned by the place's
  //          frame rotation (ellipsoid_position, local_vector).
  LocalField geodetic_field(const GeodeticPoint &point, double year);

  // geocentric_field - the field at a geocentric point.
  //
  // Given:   point  radius (km), colatitude 0..180, longitude
  //          year   decimal year
  // Returned: B_r, B_theta, B_phi and their rates
  SphericalField geocentric_field(const GeocentricPoint &point, double year);

  // spherical_field - the field at a spherical position and longitude.
  //
  // Given:   position       from ellipsoid_position or spherical_position
  //          longitude_deg  any angle
  //          year           decimal year
  // Returned: B_r, B_theta, B_phi and their rates
  SphericalField spherical_field(const SphericalPosition &position, double longitude_deg,
                                 double year);

 private:
  // The recursion's factors and the coefficients of one degree n for two
  // orders m and m + 1 ([0] and [1]), the orders taken in pairs (0 and 1, 2
  // and 3, ...) so that both lanes of a register work alike. An order above
  // the degree has zeros.
  struct alignas(16) PairStep {
    double a[2];  // (2n - 1) / sqrt(n^2 - m^2)
    double b[2];  // sqrt(((n - 1)^2 - m^2) / (n^2 - m^2))
    double f[2];  // sqrt(n^2 - m^2); for order 0, -sqrt(n (n + 1) / 2) (see sum_pair)
    double g[2], h[2], g_rate[2], h_rate[2];
  };
  // A pair of orders' sums over the degree for one position, the two orders
  // side by side: for the radial, colatitudinal and longitudinal components,
  // of g, h, g_rate and h_rate. For order 0 the colatitudinal sums are of the
  // order 1 values times -sqrt(n (n + 1) / 2), and the longitudinal ones are
  // not used.
  struct alignas(16) PairSums {
    double radial[4][2];
    double theta[4][2];
    double phi[4][2];
  };
  // Where a position's sums were made.
  struct SumsKey {
    double radius_km, cos_colatitude, sin_colatitude;
    bool operator==(const SumsKey &) const = default;
  };

  // The sums of every pair of orders at a position, into sums_.
  void sum_orders(const SphericalPosition &position);

  int degree_;
  double epoch_;
  std::vector<std::size_t> pair_start_;  // per pair of orders, its degree m in steps_
  std::vector<PairStep> steps_;          // per pair of orders, degrees m to degree_
  std::vector<double> sectoral_;         // per m: the factor from sectoral m - 1 to m

  std::vector<PairSums> sums_;     // per pair of orders, for the last position
  std::size_t pairs_summed_ = 0;  // pairs 0 .. pairs_summed_ - 1 hold sums
  bool have_sums_ = false;
  SumsKey sums_key_{};

  bool have_geodetic_ = false;
  double geodetic_key_[2]{};  // latitude, height
  EllipsoidPosition geodetic_position_{};
  bool have_geocentric_ = false;
  double geocentric_key_[2]{};  // radius, colatitude
  SphericalPosition geocentric_position_{};
};

}  // namespace boussa_cli

#endif
