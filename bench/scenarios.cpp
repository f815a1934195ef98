/*
 * Makes the benchmark points from one seeded generator. A single list of random points is drawn
 * first, and the other scenarios copy it and overwrite the inputs they hold still with those of
 * its first point. An input that still varies therefore takes the same values in each list.
 */
#include "scenarios.h"

#include <cstdint>

namespace boussa::bench {

namespace {

// A 64-bit linear congruential generator (Knuth's MMIX constants): defined to
// the bit, unlike the standard library's distributions.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  // A float in [low, high), from the top 24 bits.
  float uniform(float low, float high) {
    // Unsigned overflow wraps modulo 2^64, which is the generator's modulus.
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    // The shift leaves 24 bits and 2^24 divides them into [0, 1); 2^23 gives 0.5, the middle of
    // the range.
    const double unit = static_cast<double>(state_ >> 40) / 16777216.0;
    return static_cast<float>(low + unit * (static_cast<double>(high) - low));
  }

 private:
  std::uint64_t state_;
};

constexpr std::uint64_t kSeed = 20250101;

Point randomPoint(Random &random, float epoch) {
  Point p{};
  // The order of these draws is part of the data: swapping two lines changes the points.
  p.altKm = random.uniform(0.0f, 50.0f);
  p.latDeg = random.uniform(-90.0f, 90.0f);
  p.lonDeg = random.uniform(-180.0f, 180.0f);
  p.timeYears = random.uniform(epoch, epoch + 5.0f);
  return p;
}

}  // namespace

std::vector<Scenario> makeScenarios(float epoch) {
  Random random(kSeed);
  std::vector<Point> everything;
  for (int i = 0; i < kPointCount; ++i) everything.push_back(randomPoint(random, epoch));
  const Point fixed = everything.front();

  std::vector<Point> track = everything;
  std::vector<Point> parallel = everything;
  std::vector<Point> series = everything;
  for (Point &p : track) p.timeYears = fixed.timeYears;
  for (Point &p : parallel) {
    p.altKm = fixed.altKm;
    p.latDeg = fixed.latDeg;
    p.timeYears = fixed.timeYears;
  }
  for (Point &p : series) {
    p.altKm = fixed.altKm;
    p.latDeg = fixed.latDeg;
    p.lonDeg = fixed.lonDeg;
  }

  // Other code relies on these names and on the first place in the list, so keep both when adding
  // a scenario.
  return {
      {"everyInputChanges", "every input changes", everything},
      {"track", "one time, moving place", track},
      {"parallel", "one time and height, longitude only", parallel},
      {"timeSeries", "one place, time only", series},
      {"allCachesHit", "one point again and again", {fixed}},
  };
}

}  // namespace boussa::bench
