// The binary64 synthesis against GeographicLib's SphericalHarmonic (Clenshaw
// summation, a method of its own) at degree 13, 150 and 1000, against closed
// forms of the dipole, at and beside the poles, and through its caches.
#include "engine/harmonic_synthesis.h"

#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/SphericalHarmonic.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

namespace boussa_cli {
namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180;
constexpr double kEpoch = 2020.0;

// A model of a degree with random coefficients falling off as n^-2 from 30,000
// nT (degree 150 still gives about a nanotesla a term), rates a hundredth of
// them.
HarmonicModel random_model(int degree, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(-1, 1);
  HarmonicModel model = harmonic_model(kEpoch, degree);
  for (int n = 1; n <= degree; ++n) {
    const double scale = 30000.0 / (static_cast<double>(n) * n);
    for (int m = 0; m <= n; ++m) {
      const std::size_t at = coefficient_index(n, m);
      model.g[at] = scale * unit(random);
      model.g_rate[at] = scale / 100 * unit(random);
      model.h[at] = m == 0 ? 0.0 : scale * unit(random);
      model.h_rate[at] = m == 0 ? 0.0 : scale / 100 * unit(random);
    }
  }
  return model;
}

// The same model summed by GeographicLib, in its Schmidt normalisation (the
// same as the model's) or fully normalised (P_full = sqrt(2n + 1) P_schmidt,
// so its coefficients are the model's over sqrt(2n + 1)). Its potential is
// sum (a/r)^(n+1) (C cos + S sin) P without the leading a, so the field is
// -a times its gradient.
class Reference {
 public:
  Reference(const HarmonicModel &model, GeographicLib::SphericalHarmonic::normalization norm)
      : field_(model, norm, model.g, model.h), rate_(model, norm, model.g_rate, model.h_rate) {}

  // B_r, B_theta, B_phi and their rates at a geocentric point (degrees, km).
  SphericalField geocentric(const GeocentricPoint &point, double year) const {
    const double colatitude = point.colatitude_deg * kRadiansPerDegree;
    const double longitude = point.longitude_deg * kRadiansPerDegree;
    const double st = std::sin(colatitude), ct = std::cos(colatitude);
    const double sl = std::sin(longitude), cl = std::cos(longitude);
    const double r = point.radius_km * 1000;
    const Fixed b = fixed(r * st * cl, r * st * sl, r * ct, year);
    const auto spherical = [&](const double(&v)[3]) {
      return SphericalVector{v[0] * st * cl + v[1] * st * sl + v[2] * ct,
                             v[0] * ct * cl + v[1] * ct * sl - v[2] * st, -v[0] * sl + v[1] * cl};
    };
    return {spherical(b.field), spherical(b.rate)};
  }

  // X, Y, Z and their rates at a geodetic point, through Geocentric's local
  // frame.
  LocalField geodetic(const GeodeticPoint &point, double year) const {
    double x = 0, y = 0, z = 0;
    std::vector<double> rotation(9);  // east, north, up to Earth-fixed, row-major
    GeographicLib::Geocentric::WGS84().Forward(point.latitude_deg, point.longitude_deg,
                                               point.altitude_km * 1000, x, y, z, rotation);
    const Fixed b = fixed(x, y, z, year);
    const auto local = [&](const double(&v)[3]) {
      const auto along = [&](int column) {
        return rotation[column] * v[0] + rotation[3 + column] * v[1] + rotation[6 + column] * v[2];
      };
      return LocalVector{along(1), along(0), -along(2)};
    };
    return {local(b.field), local(b.rate)};
  }

 private:
  static constexpr double kReferenceMetres = kReferenceRadiusKm * 1000;

  // One sum, with the coefficient vectors it reads (SphericalHarmonic keeps
  // references to them).
  class Sum {
   public:
    Sum(const HarmonicModel &model, GeographicLib::SphericalHarmonic::normalization norm,
        const std::vector<double> &g, const std::vector<double> &h)
        : c_(size(GeographicLib::SphericalEngine::coeff::Csize(model.degree, model.degree))),
          s_(size(GeographicLib::SphericalEngine::coeff::Ssize(model.degree, model.degree))) {
      const int degree = model.degree;
      const GeographicLib::SphericalEngine::coeff layout(c_, s_, degree);
      for (int m = 0; m <= degree; ++m) {
        for (int n = std::max(m, 1); n <= degree; ++n) {
          const double factor =
              norm == GeographicLib::SphericalHarmonic::FULL ? 1 / std::sqrt(2.0 * n + 1) : 1.0;
          const auto k = static_cast<std::size_t>(layout.index(n, m));
          c_[k] = factor * g[coefficient_index(n, m)];
          if (m > 0) {
            s_[k - static_cast<std::size_t>(degree + 1)] = factor * h[coefficient_index(n, m)];
          }
        }
      }
      sum_ = GeographicLib::SphericalHarmonic(c_, s_, degree, kReferenceMetres, norm);
    }
    Sum(const Sum &) = delete;
    Sum &operator=(const Sum &) = delete;

    // The field in Earth-fixed axes at a point (metres).
    void operator()(double x, double y, double z, double (&field)[3]) const {
      double gx = 0, gy = 0, gz = 0;
      sum_(x, y, z, gx, gy, gz);
      field[0] = -kReferenceMetres * gx;
      field[1] = -kReferenceMetres * gy;
      field[2] = -kReferenceMetres * gz;
    }

   private:
    static std::vector<double> size(int count) {
      return std::vector<double>(static_cast<std::size_t>(count), 0.0);
    }
    std::vector<double> c_, s_;
    GeographicLib::SphericalHarmonic sum_;
  };

  // The field at a time and its rate in Earth-fixed axes at a point (metres).
  struct Fixed {
    double field[3], rate[3];
  };
  Fixed fixed(double x, double y, double z, double year) const {
    Fixed b{};
    double at_epoch[3];
    field_(x, y, z, at_epoch);
    rate_(x, y, z, b.rate);
    for (int i = 0; i < 3; ++i) b.field[i] = at_epoch[i] + (year - kEpoch) * b.rate[i];
    return b;
  }

  Sum field_, rate_;
};

// The three components of a vector, with their names.
struct Components {
  double value[3];
  const char *name[3];
};

Components components(const LocalVector &v) {
  return {{v.north, v.east, v.down}, {"X", "Y", "Z"}};
}

Components components(const SphericalVector &v) {
  return {{v.radial, v.theta, v.phi}, {"B_r", "B_theta", "B_phi"}};
}

template <typename Vector>
double magnitude(const Vector &v) {
  const Components c = components(v);
  return std::sqrt(c.value[0] * c.value[0] + c.value[1] * c.value[1] + c.value[2] * c.value[2]);
}

// Each component within `relative` of the magnitude of `expected`.
template <typename Vector>
void expect_near(const Vector &actual, const Vector &expected, double relative, const char *what,
                 int point) {
  const double tolerance = relative * magnitude(expected);
  const Components a = components(actual), e = components(expected);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(a.value[i], e.value[i], tolerance) << what << ' ' << e.name[i] << ", point " << point;
  }
}

// Random places at 0 to 1000 km, the poles and their neighbours among them,
// at random times in the ten years around the epoch.
struct Place {
  GeodeticPoint point;
  double year;
};

std::vector<Place> random_places(int count, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> latitudes(-90, 90), longitudes(-180, 180),
      heights(0, 1000), years(kEpoch - 5, kEpoch + 5);
  std::vector<Place> places;
  for (const double latitude : {90.0, -90.0, 90 - 1e-9, -90 + 1e-9, 0.0}) {
    places.push_back({{latitude, longitudes(random), heights(random)}, years(random)});
  }
  while (static_cast<int>(places.size()) < count) {
    places.push_back({{latitudes(random), longitudes(random), heights(random)}, years(random)});
  }
  return places;
}

struct DegreeCase {
  int degree;
  GeographicLib::SphericalHarmonic::normalization norm;
  int places;
};

TEST(HarmonicSynthesis, AgreesWithGeographicLibToOnePartIn1e9) {
  const DegreeCase cases[] = {{13, GeographicLib::SphericalHarmonic::SCHMIDT, 2000},
                              {150, GeographicLib::SphericalHarmonic::FULL, 300},
                              {1000, GeographicLib::SphericalHarmonic::SCHMIDT, 12}};
  for (const DegreeCase &c : cases) {
    const HarmonicModel model = random_model(c.degree, static_cast<unsigned>(c.degree));
    const Reference reference(model, c.norm);
    HarmonicSynthesis synthesis(model, c.degree);
    ASSERT_EQ(synthesis.degree(), c.degree);
    int i = 0;
    for (const Place &place : random_places(c.places, 17)) {
      const LocalField local = synthesis.geodetic_field(place.point, place.year);
      const LocalField expected = reference.geodetic(place.point, place.year);
      expect_near(local.field, expected.field, 1e-9, "field", i);
      expect_near(local.change, expected.change, 1e-9, "rate", i);

      const GeocentricPoint geocentric = geocentric_point(place.point);
      const SphericalField spherical = synthesis.geocentric_field(geocentric, place.year);
      const SphericalField expected_spherical = reference.geocentric(geocentric, place.year);
      expect_near(spherical.field, expected_spherical.field, 1e-9, "field", i);
      expect_near(spherical.change, expected_spherical.change, 1e-9, "rate", i);
      ++i;
    }
  }
}

TEST(HarmonicSynthesis, DipolesHaveTheirClosedForms) {
  // g10 alone: B_r = 2 g10 (a/r)^3 cos theta, B_theta = g10 (a/r)^3 sin theta,
  // B_phi = 0. g11 alone, the dipole turned to the equator at longitude 0:
  // B_r = 2 g11 (a/r)^3 sin theta cos lon, B_theta = -g11 (a/r)^3 cos theta
  // cos lon, B_phi = g11 (a/r)^3 sin lon; h11 alone, at longitude 90: sin lon
  // for cos lon, and B_phi = -h11 (a/r)^3 cos lon.
  struct Case {
    int m;
    bool h;
  };
  for (const Case c : {Case{0, false}, Case{1, false}, Case{1, true}}) {
    HarmonicModel model = harmonic_model(kEpoch, 1);
    const double value = -30000;
    (c.h ? model.h : model.g)[coefficient_index(1, c.m)] = value;
    (c.h ? model.h_rate : model.g_rate)[coefficient_index(1, c.m)] = 10;
    HarmonicSynthesis synthesis(model, 1);
    for (const GeocentricPoint point : {GeocentricPoint{6371.2, 30, 20}, {7000, 0, -45},
                                        {12000, 180, 100}, {6500, 123, 250}}) {
      const double cube = std::pow(kReferenceRadiusKm / point.radius_km, 3);
      const double ct = std::cos(point.colatitude_deg * kRadiansPerDegree);
      const double st = std::sin(point.colatitude_deg * kRadiansPerDegree);
      const double cl = std::cos(point.longitude_deg * kRadiansPerDegree);
      const double sl = std::sin(point.longitude_deg * kRadiansPerDegree);
      SphericalVector expected{};
      if (c.m == 0) {
        expected = {2 * value * cube * ct, value * cube * st, 0};
      } else {
        const double along = c.h ? sl : cl;  // cos or sin of the longitude
        const double across = c.h ? -cl : sl;
        expected = {2 * value * cube * st * along, -value * cube * ct * along,
                    value * cube * across};
      }
      const SphericalField field = synthesis.geocentric_field(point, kEpoch + 2);
      const double years = 2;
      const double rate_scale = 10 / value;
      EXPECT_NEAR(field.field.radial, expected.radial * (1 + years * rate_scale), 1e-10)
          << c.m << c.h << ' ' << point.colatitude_deg;
      EXPECT_NEAR(field.field.theta, expected.theta * (1 + years * rate_scale), 1e-10)
          << c.m << c.h << ' ' << point.colatitude_deg;
      EXPECT_NEAR(field.field.phi, expected.phi * (1 + years * rate_scale), 1e-10)
          << c.m << c.h << ' ' << point.colatitude_deg;
      EXPECT_NEAR(field.change.radial, expected.radial * rate_scale, 1e-13);
      EXPECT_NEAR(field.change.theta, expected.theta * rate_scale, 1e-13);
      EXPECT_NEAR(field.change.phi, expected.phi * rate_scale, 1e-13);
    }
  }
}

TEST(HarmonicSynthesis, RatesAreTheCentralDifferenceOfTheField) {
  const HarmonicModel model = random_model(13, 23);
  HarmonicSynthesis synthesis(model, 13);
  HarmonicSynthesis before(model, 13), after(model, 13);
  int i = 0;
  for (const Place &place : random_places(500, 29)) {
    // The model is linear in time, so any step gives the derivative; 1.5
    // years also leaves the interval around the epoch on one side.
    constexpr double kStep = 1.5;
    const LocalField now = synthesis.geodetic_field(place.point, place.year);
    const LocalField early = before.geodetic_field(place.point, place.year - kStep);
    const LocalField late = after.geodetic_field(place.point, place.year + kStep);
    const LocalVector difference{(late.field.north - early.field.north) / (2 * kStep),
                                 (late.field.east - early.field.east) / (2 * kStep),
                                 (late.field.down - early.field.down) / (2 * kStep)};
    // The difference loses the digits of the field's cancellation: 1e-11 of
    // |B| (3e-7 nT) against rates of tens of nT a year.
    const double tolerance = 1e-11 * magnitude(now.field);
    EXPECT_NEAR(now.change.north, difference.north, tolerance) << i;
    EXPECT_NEAR(now.change.east, difference.east, tolerance) << i;
    EXPECT_NEAR(now.change.down, difference.down, tolerance) << i;
    ++i;
  }
}

TEST(HarmonicSynthesis, PolesAreFiniteAndTheLimitOfTheirNeighbourhood) {
  const HarmonicModel model = random_model(150, 31);
  HarmonicSynthesis synthesis(model, 150);
  for (const double latitude : {90.0, -90.0}) {
    for (const double longitude : {0.0, 37.5, -120.0}) {
      const GeodeticPoint pole{latitude, longitude, 100};
      const LocalField at = synthesis.geodetic_field(pole, kEpoch + 1);
      // 1e-8 degrees (1 mm) away along the meridian of the longitude: the
      // field changes there by well under 1e-3 nT.
      const GeodeticPoint beside{latitude - std::copysign(1e-8, latitude), longitude, 100};
      const LocalField near = synthesis.geodetic_field(beside, kEpoch + 1);
      for (const auto &[a, b] : {std::pair{at.field, near.field}, std::pair{at.change, near.change}}) {
        EXPECT_TRUE(std::isfinite(a.north) && std::isfinite(a.east) && std::isfinite(a.down));
        EXPECT_NEAR(a.north, b.north, 1e-3) << latitude << ' ' << longitude;
        EXPECT_NEAR(a.east, b.east, 1e-3) << latitude << ' ' << longitude;
        EXPECT_NEAR(a.down, b.down, 1e-3) << latitude << ' ' << longitude;
      }
      // The geocentric axis likewise, at colatitude 0 and 180.
      const GeocentricPoint axis{6500, latitude > 0 ? 0.0 : 180.0, longitude};
      const GeocentricPoint off_axis{6500, latitude > 0 ? 1e-8 : 180 - 1e-8, longitude};
      const SphericalField on = synthesis.geocentric_field(axis, kEpoch);
      const SphericalField off = synthesis.geocentric_field(off_axis, kEpoch);
      EXPECT_NEAR(on.field.radial, off.field.radial, 1e-3);
      EXPECT_NEAR(on.field.theta, off.field.theta, 1e-3);
      EXPECT_NEAR(on.field.phi, off.field.phi, 1e-3);
    }
  }
}

// Bits of every component of a field and its rates.
bool same_bits(const LocalField &a, const LocalField &b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(HarmonicSynthesis, CachedEvaluationsAreThoseOfAFreshSynthesis) {
  const HarmonicModel model = random_model(40, 37);
  // Walks that keep some inputs: a parallel, a time series, a height profile,
  // the same point again, then a NaN input and back.
  const GeodeticPoint start{52.5, 13.4, 35};
  std::vector<Place> walk;
  for (int i = 0; i < 20; ++i) walk.push_back({{start.latitude_deg, -180.0 + 18 * i, 35}, 2021});
  for (int i = 0; i < 20; ++i) walk.push_back({start, 2015.0 + 0.5 * i});
  for (int i = 0; i < 5; ++i) walk.push_back({{start.latitude_deg, 13.4, 100.0 * i}, 2021});
  walk.push_back(walk.back());
  walk.push_back({{std::nan(""), 13.4, 35}, 2021});
  walk.push_back({start, std::nan("")});
  walk.push_back({start, 2021});
  HarmonicSynthesis walking(model, 40);
  for (std::size_t i = 0; i < walk.size(); ++i) {
    HarmonicSynthesis fresh(model, 40);
    const LocalField expected = fresh.geodetic_field(walk[i].point, walk[i].year);
    const LocalField actual = walking.geodetic_field(walk[i].point, walk[i].year);
    if (std::isnan(walk[i].point.latitude_deg) || std::isnan(walk[i].year)) {
      EXPECT_TRUE(std::isnan(actual.field.north)) << i;
      continue;
    }
    EXPECT_TRUE(same_bits(actual, expected)) << "step " << i;
  }
  // Geocentric and geodetic evaluations in turn, through the one cache of
  // sums.
  HarmonicSynthesis turns(model, 40);
  const GeocentricPoint geocentric = geocentric_point(start);
  for (int i = 0; i < 3; ++i) {
    HarmonicSynthesis fresh(model, 40);
    EXPECT_TRUE(same_bits(turns.geodetic_field(start, 2021), fresh.geodetic_field(start, 2021)));
    const SphericalField a = turns.geocentric_field(geocentric, 2021);
    const SphericalField b = HarmonicSynthesis(model, 40).geocentric_field(geocentric, 2021);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
  }
}

TEST(HarmonicSynthesis, SumsToTheDegreeAsked) {
  const HarmonicModel whole = random_model(20, 41);
  HarmonicModel cut = harmonic_model(kEpoch, 12);
  for (int n = 1; n <= 12; ++n) {
    for (int m = 0; m <= n; ++m) {
      const std::size_t at = coefficient_index(n, m);
      cut.g[at] = whole.g[at];
      cut.h[at] = whole.h[at];
      cut.g_rate[at] = whole.g_rate[at];
      cut.h_rate[at] = whole.h_rate[at];
    }
  }
  HarmonicSynthesis truncated(whole, 12), small(cut, 12), beyond(whole, 500), full(whole, 20);
  EXPECT_EQ(truncated.degree(), 12);
  EXPECT_EQ(beyond.degree(), 20);
  for (const Place &place : random_places(50, 43)) {
    EXPECT_TRUE(same_bits(truncated.geodetic_field(place.point, place.year),
                          small.geodetic_field(place.point, place.year)));
    EXPECT_TRUE(same_bits(beyond.geodetic_field(place.point, place.year),
                          full.geodetic_field(place.point, place.year)));
  }
  // Degree 0 sums nothing.
  HarmonicSynthesis none(whole, 0);
  const LocalField zero = none.geodetic_field({10, 20, 0}, kEpoch);
  EXPECT_EQ(magnitude(zero.field), 0.0);
}

TEST(HarmonicSynthesis, RefusesADegreeItCannotSum) {
  const HarmonicModel model = random_model(3, 47);
  EXPECT_THROW(HarmonicSynthesis(model, -1), std::invalid_argument);
  HarmonicModel short_tables = model;
  short_tables.h_rate.pop_back();
  EXPECT_THROW(HarmonicSynthesis(short_tables, 3), std::invalid_argument);
  const HarmonicModel huge = harmonic_model(kEpoch, kMaxSynthesisDegree + 1);
  EXPECT_THROW(HarmonicSynthesis(huge, kMaxSynthesisDegree + 1), std::invalid_argument);
  EXPECT_NO_THROW(HarmonicSynthesis(huge, kMaxSynthesisDegree));
}

TEST(HarmonicSynthesis, FarAwayTheFieldFallsToZero) {
  const HarmonicModel model = random_model(13, 53);
  HarmonicSynthesis synthesis(model, 13);
  const SphericalField far = synthesis.geocentric_field({1e150, 60, 10}, kEpoch);
  EXPECT_EQ(magnitude(far.field), 0.0);
  const SphericalField near = synthesis.geocentric_field({1e5, 60, 10}, kEpoch);
  EXPECT_GT(magnitude(near.field), 0.0);
}

}  // namespace
}  // namespace boussa_cli
