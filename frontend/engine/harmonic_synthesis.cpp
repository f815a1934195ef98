#include "engine/harmonic_synthesis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace boussa_cli {

namespace {

// A sectoral value (a/r)^(m+2) P_mm / sin^m below this starts a column whose
// terms, each at most (a/r)^(n+2) times its coefficient since |P_nm| <= 1, are
// all below 1e-279 of their coefficients: such orders, far from the Earth at
// high degree, are left out rather than summed through subnormal numbers.
constexpr double kNegligibleSectoral = 1e-280;

}  // namespace

HarmonicSynthesis::HarmonicSynthesis(const HarmonicModel &model, int max_degree)
    : degree_(std::min(max_degree, model.degree)), epoch_(model.epoch) {
  if (max_degree < 0) {
    throw std::invalid_argument("the highest degree to sum, " + std::to_string(max_degree) +
                                ", is negative");
  }
  if (degree_ > kMaxSynthesisDegree) {
    throw std::invalid_argument("degree " + std::to_string(degree_) + " is above " +
                                std::to_string(kMaxSynthesisDegree) +
                                ", the highest the synthesis sums");
  }
  const std::size_t count = coefficient_count(model.degree);
  if (model.degree < 0 || model.g.size() != count || model.h.size() != count ||
      model.g_rate.size() != count || model.h_rate.size() != count) {
    throw std::invalid_argument("the model's tables do not hold its degree");
  }
  const auto orders = static_cast<std::size_t>(degree_ + 1);
  sectoral_.assign(orders, 1.0);
  for (int m = 2; m <= degree_; ++m) {
    sectoral_[static_cast<std::size_t>(m)] = std::sqrt((2.0 * m - 1) / (2.0 * m));
  }
  for (int m = 0; m <= degree_; m += 2) {
    pair_start_.push_back(steps_.size());
    for (int n = m; n <= degree_; ++n) {
      PairStep step{};
      for (int lane = 0; lane < 2; ++lane) {
        const int order = m + lane;
        if (order > n) continue;
        const double nm = static_cast<double>(n) * n - static_cast<double>(order) * order;
        const double below =
            static_cast<double>(n - 1) * (n - 1) - static_cast<double>(order) * order;
        step.a[lane] = n > order ? (2.0 * n - 1) / std::sqrt(nm) : 0.0;
        step.b[lane] = n > order + 1 ? std::sqrt(below / nm) : 0.0;
        step.f[lane] = order == 0 ? -std::sqrt(n * (n + 1.0) / 2) : std::sqrt(nm);
        if (n == 0) continue;  // degree 0 is not summed
        const std::size_t at = coefficient_index(n, order);
        step.g[lane] = model.g[at];
        step.g_rate[lane] = model.g_rate[at];
        step.h[lane] = order == 0 ? 0.0 : model.h[at];
        step.h_rate[lane] = order == 0 ? 0.0 : model.h_rate[at];
      }
      steps_.push_back(step);
    }
  }
  sums_.resize(pair_start_.size());
}

namespace {

// Two binary64 lanes, one an order of a pair. GCC and Clang make SSE2 (or the
// target's) packed instructions of them; the arithmetic is that of each lane.
using Lanes = double __attribute__((vector_size(16)));

// Two doubles of a PairStep or PairSums, which are 16-byte aligned, as one
// register: the type may alias doubles, as the compilers' own SSE2 types do.
using StoredLanes = double __attribute__((vector_size(16), may_alias));

Lanes lanes(const double (&values)[2]) {
  return *reinterpret_cast<const StoredLanes *>(values);
}

Lanes both(double value) {
  return Lanes{value, value};
}

// The twelve sums of a pair of orders, one a lane: of g, h, g_rate, h_rate for
// the radial, colatitudinal and longitudinal components.
struct LaneSums {
  Lanes radial[4], theta[4], phi[4];
};

// sum_pair - the sums over the degree n = m .. degree of orders m and m + 1.
//
// Given:   step       the pair's PairStep of degree m, then the next degrees
//          m, degree  the pair's lower order and the highest degree
//          sectorals  the sectoral values of orders m and m + 1, scaled
//          q, t       a / r and cos theta
// Notes:   the scaled Legendre value of degree n is x_n = a t q x_n-1 - b q^2
//          x_n-2 from x_m = the sectoral; its colatitude derivative (without
//          the power of sin theta) d_n = n t x_n - f q x_n-1. With kAxial
//          (orders 0 and 1) lane 0 carries -sqrt(n (n + 1) / 2) x_n1 as
//          order 0's derivative, from lane 1's value.
template <bool kAxial, typename Step>
LaneSums sum_pair(const Step *step, int m, int degree, Lanes sectorals, double q, double t) {
  LaneSums s{};
  const Lanes qs = both(q);
  const Lanes ts = both(t);
  const Lanes tqs = both(t * q);
  const Lanes qqs = both(q * q);
  const Lanes one = both(1.0);
  Lanes n = both(m);
  Lanes before{};
  Lanes last{};
  // The next degree's value from the two before it.
  const auto next_value = [&](const Step &at) {
    return lanes(at.a) * (tqs * last) - lanes(at.b) * (qqs * before);
  };
  // Adds degree n's terms, its value x given.
  const auto add = [&](const Step &at, Lanes x) {
    Lanes d = n * ts * x - lanes(at.f) * (qs * last);
    if constexpr (kAxial) d[0] = at.f[0] * x[1];
    n += one;
    const Lanes rx = n * x;  // (n + 1) x
    const Lanes coefficients[4] = {lanes(at.g), lanes(at.h), lanes(at.g_rate), lanes(at.h_rate)};
    for (int i = 0; i < 4; ++i) {
      s.radial[i] += coefficients[i] * rx;
      s.theta[i] += coefficients[i] * d;
      s.phi[i] += coefficients[i] * x;
    }
    before = last;
    last = x;
  };
  add(step[0], Lanes{sectorals[0], 0.0});
  if (m + 1 <= degree) add(step[1], next_value(step[1]) + Lanes{0.0, sectorals[1]});
  for (int k = 2; k <= degree - m; ++k) add(step[k], next_value(step[k]));
  return s;
}

}  // namespace

void HarmonicSynthesis::sum_orders(const SphericalPosition &position) {
  const double q = kReferenceRadiusKm / position.radius_km;
  const double t = position.cos_colatitude;
  pairs_summed_ = 0;
  double sectoral = q * q;  // order 0: (a/r)^2, the value of degree 0
  for (std::size_t pair = 0; pair < pair_start_.size(); ++pair) {
    const int m = 2 * static_cast<int>(pair);
    if (m > 0) sectoral *= q * sectoral_[static_cast<std::size_t>(m)];
    if (sectoral < kNegligibleSectoral) break;
    const double next = m < degree_ ? q * sectoral_[static_cast<std::size_t>(m + 1)] * sectoral : 0.0;
    const PairStep *step = &steps_[pair_start_[pair]];
    const LaneSums s = m == 0 ? sum_pair<true>(step, m, degree_, Lanes{sectoral, next}, q, t)
                              : sum_pair<false>(step, m, degree_, Lanes{sectoral, next}, q, t);
    static_assert(sizeof(LaneSums) == sizeof(PairSums));
    std::memcpy(&sums_[pair], &s, sizeof s);
    pairs_summed_ = pair + 1;
    sectoral = next;
  }
}

SphericalField HarmonicSynthesis::spherical_field(const SphericalPosition &position,
                                                  double longitude_deg, double year) {
  const SumsKey key{position.radius_km, position.cos_colatitude, position.sin_colatitude};
  if (!have_sums_ || !(key == sums_key_)) {
    sum_orders(position);
    sums_key_ = key;
    have_sums_ = true;
  }
  const double u = position.sin_colatitude;
  double sin_1 = 0;
  double cos_1 = 0;
  sincos_degrees(longitude_deg, sin_1, cos_1);

  // Orders m and m + 1 side by side: cos and sin of their multiples of the
  // longitude, u^m and u^(m - 1), m. Order 0 takes u for u^(m - 1): its
  // colatitudinal sums are of order 1's values.
  const Lanes years = both(year - epoch_);
  const Lanes cos_2 = both(cos_1 * cos_1 - sin_1 * sin_1);
  const Lanes sin_2 = both(2 * sin_1 * cos_1);
  const Lanes u_1 = both(u);
  const Lanes u_2 = both(u * u);
  Lanes cos_m = {1.0, cos_1};
  Lanes sin_m = {0.0, sin_1};
  Lanes power = {1.0, u};
  Lanes power_below = {u, 1.0};
  Lanes order = {0.0, 1.0};
  // The field at the time and its rate.
  Lanes radial{}, theta{}, phi{}, radial_rate{}, theta_rate{}, phi_rate{};
  for (std::size_t pair = 0; pair < pairs_summed_; ++pair) {
    const PairSums &s = sums_[pair];
    // g and h of each component at the time, then their combinations with
    // the longitude: g cos + h sin, g sin - h cos.
    const auto cosine_part = [&](const double(&sums)[4][2]) {
      return (lanes(sums[0]) + years * lanes(sums[2])) * cos_m +
             (lanes(sums[1]) + years * lanes(sums[3])) * sin_m;
    };
    const auto sine_part = [&](const double(&sums)[4][2]) {
      return (lanes(sums[0]) + years * lanes(sums[2])) * sin_m -
             (lanes(sums[1]) + years * lanes(sums[3])) * cos_m;
    };
    const auto cosine_rate = [&](const double(&sums)[4][2]) {
      return lanes(sums[2]) * cos_m + lanes(sums[3]) * sin_m;
    };
    const auto sine_rate = [&](const double(&sums)[4][2]) {
      return lanes(sums[2]) * sin_m - lanes(sums[3]) * cos_m;
    };
    const Lanes phi_power = order * power_below;
    radial += power * cosine_part(s.radial);
    radial_rate += power * cosine_rate(s.radial);
    theta -= power_below * cosine_part(s.theta);
    theta_rate -= power_below * cosine_rate(s.theta);
    phi += phi_power * sine_part(s.phi);
    phi_rate += phi_power * sine_rate(s.phi);
    const Lanes next_cos = cos_2 * cos_m - sin_2 * sin_m;
    sin_m = sin_2 * cos_m + cos_2 * sin_m;
    cos_m = next_cos;
    power_below = power * u_1;
    power *= u_2;
    order += both(2.0);
  }
  return {{radial[0] + radial[1], theta[0] + theta[1], phi[0] + phi[1]},
          {radial_rate[0] + radial_rate[1], theta_rate[0] + theta_rate[1],
           phi_rate[0] + phi_rate[1]}};
}

SphericalField HarmonicSynthesis::geocentric_field(const GeocentricPoint &point, double year) {
  if (!have_geocentric_ || point.radius_km != geocentric_key_[0] ||
      point.colatitude_deg != geocentric_key_[1]) {
    geocentric_position_ = spherical_position(point);
    geocentric_key_[0] = point.radius_km;
    geocentric_key_[1] = point.colatitude_deg;
    have_geocentric_ = true;
  }
  return spherical_field(geocentric_position_, point.longitude_deg, year);
}

LocalField HarmonicSynthesis::geodetic_field(const GeodeticPoint &point, double year) {
  if (!have_geodetic_ || point.latitude_deg != geodetic_key_[0] ||
      point.altitude_km != geodetic_key_[1]) {
    geodetic_position_ = ellipsoid_position(point.latitude_deg, point.altitude_km);
    geodetic_key_[0] = point.latitude_deg;
    geodetic_key_[1] = point.altitude_km;
    have_geodetic_ = true;
  }
  const SphericalField field =
      spherical_field(geodetic_position_.position, point.longitude_deg, year);
  return {local_vector(field.field, geodetic_position_.rotation),
          local_vector(field.change, geodetic_position_.rotation)};
}

}  // namespace boussa_cli
