// The two instruction-set paths of the evaluation, side by side in one
// process: the one for every x86-64 processor (SSE2) and the one for AVX2 and
// FMA give the same bits for every input, on every kind of cache miss.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "boussa.h"
#include "eval/instruction_set.h"
#include "interface/model_operations.h"
#include "interface/model_state.h"
#include "load/coefficient_file.h"
#include "test_support.h"

namespace boussa {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Input {
  float altKm, latDeg, lonDeg, timeYears;
};

// A state of its own with the model of text loaded into it.
std::unique_ptr<ModelState> loadedState(const std::string &text) {
  auto state = std::make_unique<ModelState>();
  ByteSource source(text);
  static CoefficientFile staging;
  EXPECT_TRUE(loadModel(source, staging, *state));
  return state;
}

// A walk through the inputs that leaves each cache, and each combination of
// them, valid between calls: runs of 1 to 40 evaluations in which only the
// longitude changes, only the time, only the altitude, only the latitude, the
// altitude and the latitude, everything, or nothing. About one evaluation in
// 20 takes an edge value in one of its inputs (NaN, infinities, signed zeros,
// 1e30, 1e-40, the poles, 55 degrees, longitudes +-180 and +-360, an altitude
// of -1000 or the centre of the Earth, times 0, negative and 1e6), after which
// the walk goes on from where it was.
class Walk {
 public:
  explicit Walk(float epoch) : epoch_(epoch), base_{0.0f, 0.0f, 0.0f, epoch}, last_(base_) {}

  Input next() {
    if (left_ == 0) {
      change_ = static_cast<Change>(below(kChanges));
      left_ = 1 + below(40);
    }
    --left_;
    switch (change_) {
      case longitudeOnly:
        base_.lonDeg = longitude();
        break;
      case timeOnly:
        base_.timeYears = time();
        break;
      case altitudeOnly:
        base_.altKm = altitude();
        break;
      case latitudeOnly:
        base_.latDeg = latitude();
        break;
      case place:
        base_.altKm = altitude();
        base_.latDeg = latitude();
        break;
      case everything:
        base_ = {altitude(), latitude(), longitude(), time()};
        break;
      case nothing:
        return last_;
    }
    last_ = below(20) == 0 ? withEdge(base_) : base_;
    return last_;
  }

 private:
  enum Change { longitudeOnly, timeOnly, altitudeOnly, latitudeOnly, place, everything, nothing };
  static constexpr unsigned kChanges = nothing + 1;

  unsigned below(unsigned n) { return static_cast<unsigned>(random_() % n); }
  float uniform(double low, double high) {
    return static_cast<float>(low +
                              (high - low) * std::ldexp(static_cast<double>(random_() >> 11), -53));
  }
  template <std::size_t N>
  float anyOf(const float (&values)[N]) {
    return values[below(N)];
  }

  // The heights and times a model is meant for and some beyond; latitudes
  // that now and then come close to a pole.
  float altitude() { return below(8) == 0 ? uniform(-100, 40000) : uniform(-1, 1000); }
  float latitude() {
    if (below(16) != 0) return uniform(-90, 90);
    const float fromPole = uniform(0, 0.5);
    return below(2) == 0 ? 90.0f - fromPole : fromPole - 90.0f;
  }
  float longitude() { return below(8) == 0 ? uniform(-360, 360) : uniform(-180, 180); }
  float time() {
    return uniform(static_cast<double>(epoch_) - 10, static_cast<double>(epoch_) + 15);
  }

  Input withEdge(Input input) {
    static constexpr float kAny[] = {kNaN,  kInf,   -kInf,  0.0f,   -0.0f,
                                     1e30f, -1e30f, 1e-40f, -1e-40f};
    static constexpr float kAltitude[] = {-1000.0f, -6418.79f};
    static constexpr float kLatitude[] = {90.0f, -90.0f, 55.0f, -55.0f};
    static constexpr float kLongitude[] = {180.0f, -180.0f, 360.0f, -360.0f};
    static constexpr float kTime[] = {0.0f, -1.0f, -2025.0f, 1e6f};
    const bool any = below(2) == 0;
    switch (below(4)) {
      case 0:
        input.altKm = any ? anyOf(kAny) : anyOf(kAltitude);
        break;
      case 1:
        input.latDeg = any ? anyOf(kAny) : anyOf(kLatitude);
        break;
      case 2:
        input.lonDeg = any ? anyOf(kAny) : anyOf(kLongitude);
        break;
      default:
        input.timeYears = any ? anyOf(kAny) : anyOf(kTime);
        break;
    }
    return input;
  }

  std::mt19937_64 random_{20250101};
  float epoch_;
  Change change_ = everything;
  unsigned left_ = 0;
  Input base_, last_;
};

test::Evaluation evaluated(ModelState &state, const Input &p) {
  test::Evaluation e{};
  e.status = evaluateModel(state, p.altKm, p.latDeg, p.lonDeg, p.timeYears, &e.decDeg, &e.dipDeg,
                           &e.totalIntensity, &e.gridVarDeg);
  return e;
}

std::string bitsOf(const test::Evaluation &e) {
  char text[64];
  std::snprintf(text, sizeof text, "%d %08x %08x %08x %08x", e.status,
                std::bit_cast<std::uint32_t>(e.decDeg), std::bit_cast<std::uint32_t>(e.dipDeg),
                std::bit_cast<std::uint32_t>(e.totalIntensity),
                std::bit_cast<std::uint32_t>(e.gridVarDeg));
  return text;
}

TEST(InstructionSetPaths, LoadRecordsWhatTheProcessorRuns) {
  // GCC's own reading of cpuid, which the library must not use (its
  // initialiser would run when the library is loaded).
  __builtin_cpu_init();
  const bool avx2Fma = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  EXPECT_EQ(processorInstructionSet(), avx2Fma ? InstructionSet::avx2Fma : InstructionSet::sse2);
  EXPECT_EQ(loadedState(test::syntheticModelText())->instructionSet, processorInstructionSet());
}

TEST(InstructionSetPaths, AgreeToTheBitOnAWalkThroughEveryCache) {
  if (processorInstructionSet() != InstructionSet::avx2Fma) {
    GTEST_SKIP() << "this processor runs only the SSE2 path";
  }
  struct Model {
    std::string name, text;
  };
  const std::vector<Model> models = {
      {"bundled IGRF-14", test::readFile(BOUSSA_SOURCE_DIR "/data/wmm.dat")},
      {"synthetic", test::syntheticModelText()},
      // g(1, 0) alone: zeros everywhere else, whose signs the paths must keep.
      {"dipole", test::readFile(BOUSSA_SOURCE_DIR "/tests/fixtures/dipole/wmm.dat")},
  };
  constexpr int kEvaluations = 1000000;
  for (const Model &model : models) {
    ASSERT_FALSE(model.text.empty()) << model.name;
    std::unique_ptr<ModelState> sse2, avx2Fma;
    const auto load = [&] {
      sse2 = loadedState(model.text);
      avx2Fma = loadedState(model.text);
      sse2->instructionSet = InstructionSet::sse2;
      avx2Fma->instructionSet = InstructionSet::avx2Fma;
    };
    load();
    Walk walk(sse2->epoch);
    int differences = 0;
    for (int i = 0; i < kEvaluations; ++i) {
      if (i == kEvaluations / 2) load();  // a reload resets every cache
      const Input p = walk.next();
      const test::Evaluation a = evaluated(*sse2, p);
      const test::Evaluation b = evaluated(*avx2Fma, p);
      if (!test::sameBits(a, b) && ++differences <= 5) {
        ADD_FAILURE() << model.name << " evaluation " << i << " at " << p.altKm << " km "
                      << p.latDeg << " " << p.lonDeg << " " << p.timeYears << ": SSE2 " << bitsOf(a)
                      << ", AVX2 " << bitsOf(b);
      }
    }
    EXPECT_EQ(differences, 0) << model.name << ": of " << kEvaluations << " evaluations";
  }
}

}  // namespace
}  // namespace boussa
