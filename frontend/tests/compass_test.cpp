// The compass zones of the horizontal intensity.
#include "query/compass.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(CompassZone, ThresholdsAndNames) {
  struct Case {
    double horizontal_nt;
    const char *zone;
  };
  // Each limit belongs to the zone above it: 1999.99 is unreliable, 2000.0 already caution. NaN
  // must come out as unreliable.
  for (const Case &c : {Case{0.0, "unreliable"}, Case{1999.99, "unreliable"},
                        Case{2000.0, "caution"}, Case{5999.99, "caution"}, Case{6000.0, "ok"},
                        Case{41000.0, "ok"}, Case{NAN, "unreliable"}}) {
    EXPECT_EQ(boussa_cli::compass_zone_name(boussa_cli::compass_zone(c.horizontal_nt)), c.zone)
        << c.horizontal_nt;
  }
  // The limits are spelled out as text, so changing a threshold means changing this too.
  EXPECT_EQ(boussa_cli::compass_convention(),
            "H < 2000 nT unreliable, 2000 <= H < 6000 nT caution, otherwise ok");
}

}  // namespace
