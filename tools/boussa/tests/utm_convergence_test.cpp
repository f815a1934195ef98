// The UTM zones and the Transverse Mercator convergence of the diagram's
// grid against GeographicLib's TransverseMercator (its sixth-order series).
#include <GeographicLib/TransverseMercator.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <numbers>

#include "pictures/map_grid.h"

namespace {

TEST(UtmGrid, ConvergenceAgreesWithGeographicLib) {
  const GeographicLib::TransverseMercator &utm = GeographicLib::TransverseMercator::UTM();
  // Places across the latitudes UTM covers, at the middle and the edges of
  // zones and beyond them (up to 9 degrees from the central meridian, as in
  // the widened Svalbard zones), both hemispheres and both sides.
  double largest = 0;
  int count = 0;
  for (double lat = -80; lat <= 84; lat += 4) {
    for (const double offset : {-9.0, -6.0, -3.0, -1.5, -0.01, 0.0, 0.7, 3.0, 4.5, 9.0}) {
      for (const double central : {-177.0, -69.0, 3.0, 15.0, 147.0}) {
        double x = 0, y = 0, gamma = 0, k = 0;
        utm.Forward(central, lat, central + offset, x, y, gamma, k);
        const double ours =
            boussa_cli::transverse_mercator_convergence(lat, central + offset, central);
        largest = std::fmax(largest, std::fabs(ours - gamma));
        ASSERT_NEAR(ours, gamma, 1e-9) << lat << " " << central + offset << " from " << central;
        ++count;
      }
    }
  }
  std::cout << count << " places, largest difference " << largest << " degrees\n";
  // East of the central meridian in the north, grid north is east of true
  // north: about the longitude difference times sin(latitude).
  EXPECT_NEAR(boussa_cli::transverse_mercator_convergence(60, 3, 0), 3 * std::sin(std::numbers::pi / 3), 0.01);
}

TEST(UtmGrid, ZonesWithTheNorwayAndSvalbardExceptions) {
  struct Case {
    double lat, lon;
    int zone;
    char band;
  };
  for (const Case &c : {Case{45.4, -75.7, 18, 'T'},  Case{0, -180, 1, 'N'},   Case{0, 180, 1, 'N'},
                        Case{-79.9, 179.9, 60, 'C'}, Case{-0.1, 5.9, 31, 'M'}, Case{0, 6, 32, 'N'},
                        Case{63.75, -68.52, 19, 'V'},
                        // Southern Norway: zone 32 from 3 E.
                        Case{60.4, 5.3, 32, 'V'}, Case{55.9, 5.3, 31, 'U'}, Case{64.0, 5.3, 31, 'W'},
                        Case{60.4, 2.9, 31, 'V'}, Case{60.4, 12.1, 33, 'V'},
                        // Svalbard: 31, 33, 35, 37 and no 32, 34, 36.
                        Case{78.2, 15.6, 33, 'X'}, Case{78.2, 8.9, 31, 'X'}, Case{78.2, 9.0, 33, 'X'},
                        Case{80.0, 21.0, 35, 'X'}, Case{80.0, 33.0, 37, 'X'}, Case{80.0, 41.9, 37, 'X'},
                        Case{80.0, 42.0, 38, 'X'}, Case{71.9, 8.9, 32, 'W'}, Case{84.0, 20, 33, 'X'}}) {
    const boussa_cli::UtmZone zone = boussa_cli::utm_zone(c.lat, c.lon);
    EXPECT_EQ(zone.number, c.zone) << c.lat << " " << c.lon;
    EXPECT_EQ(zone.band, c.band) << c.lat << " " << c.lon;
    EXPECT_EQ(zone.central_meridian_deg, 6 * c.zone - 183) << c.lat << " " << c.lon;
  }
}

TEST(UtmGrid, RefusedBeyond80SAnd84NNamingTheLimit) {
  EXPECT_EQ(boussa_cli::utm_problem(84), "");
  EXPECT_EQ(boussa_cli::utm_problem(-80), "");
  EXPECT_EQ(boussa_cli::utm_problem(84.5), "latitude 84.50\u00b0 N is north of 84\u00b0 N, where UTM ends");
  EXPECT_EQ(boussa_cli::utm_problem(-85), "latitude 85.00\u00b0 S is south of 80\u00b0 S, where UTM ends");
}

}  // namespace
