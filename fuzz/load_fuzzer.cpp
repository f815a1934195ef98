// libFuzzer target: every input is a coefficient file. It is written as
// wmm.dat into a directory of its own, loaded through BoussaInit, and the
// library's promises are checked after each load:
//  - BoussaInit returns LOAD_OK or LOAD_NO_FILE, and LOAD_OK exactly when a
//    line piece after the header starts with "9999";
//  - a failed load changes nothing: not the model state byte for byte, not the
//    caller's epoch, not the outputs of the model loaded before;
//  - after a successful load every evaluation returns EVAL_OK or
//    EVAL_OUT_OF_SPAN and writes all four outputs, each a number in its range
//    or NaN, grid variation -999 wherever |latitude| < 55 (or is NaN);
//  - outputs depend on the inputs alone, not on which evaluation came before
//    (caches, NaN and infinite inputs), and a reload of the same file gives
//    the same model and the same outputs;
//  - reloading a sparse reference model afterwards gives exactly its first
//    outputs, so no coefficient of the fuzzed file survives a later load;
//  - boussa::Model::fromText of the same bytes loads exactly when BoussaInit
//    does and gives the same model: the same epoch as BoussaInit loading the
//    file over a record whose epoch is 0, as a new Model's is (a header
//    without a number keeps it), and then the same outputs and result codes,
//    bit for bit, for the same evaluations through the Model and Boussa.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "boussa.h"
#include "boussa/model.h"
#include "fuzz_support.h"
#include "interface/model_state.h"

namespace {

using boussa_fuzz::bitsOf;

// A valid model that supplies only a few coefficients: any entry a richer file
// leaves behind would change its outputs.
constexpr char kReferenceModel[] =
    "    2020.0            REFERENCE         2019-12-10\n"
    "  1  0  -29404.8       0.0        5.7        0.0\n"
    "  1  1   -1450.9    4652.5        7.4      -25.9\n"
    "  2  0   -2499.6       0.0      -11.0        0.0\n"
    "  2  2    1677.0    -734.6        4.6      -21.4\n"
    "  3  1   -2991.6     -82.1       -1.5       19.8\n"
    "999999999999999999999999999999999999999999999999\n";

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Point {
  float altKm, latDeg, lonDeg, timeYears;
};

// Evaluated after every successful load, in this order and then in reverse.
// The first point holds the cache keys' post-load value, -1000, in all four
// inputs. No input is -0, which compares equal to +0 but converts differently.
const Point kPoints[] = {
    {-1000.0f, -1000.0f, -1000.0f, -1000.0f},
    {0.0f, 0.0f, 0.0f, 2022.5f},  // equator
    {kNaN, 10.0f, 20.0f, 2021.0f},
    {0.0f, 90.0f, 0.0f, 2021.0f},  // north pole
    {0.0f, 90.0f, kNaN, 2021.0f},
    {0.0f, -90.0f, 45.0f, 2021.0f},  // south pole
    {0.0f, kNaN, 45.0f, 2021.0f},
    {100.0f, 54.9f, 30.0f, 2023.0f},  // just outside the grid-variation zone
    {100.0f, -54.9f, 30.0f, 2023.0f},
    {0.0f, 45.0f, 45.0f, kNaN},
    {0.0f, 55.0f, 170.0f, 2024.0f},  // just inside it
    {0.0f, -55.0f, -170.0f, 2024.0f},
    {kInf, 60.0f, 10.0f, 2024.0f},
    {0.0f, -kInf, 10.0f, 2024.0f},
    {0.0f, kInf, kInf, 2024.0f},
    {0.0f, 60.0f, -kInf, -kInf},
    {-kInf, kNaN, kInf, kNaN},
    {35786.0f, 45.0f, 405.0f, 2030.0f},  // outside the span, longitude past 360
    {-6378.137f, 0.0f, 0.0f, 2020.0f},   // the centre of the Earth
    {1.0e30f, 80.0f, -120.0f, -1.0e30f},
    {0.0f, 3.0e38f, 1.0e30f, 1.0e30f},
    {0.5f, 89.999f, -179.9f, 2020.0f},
};
constexpr std::size_t kPointCount = sizeof kPoints / sizeof kPoints[0];

// The reference model's sequence: a first evaluation outside the span, then
// places and times that rebuild every cache, ending where it began.
const Point kReferencePoints[] = {{0.0f, 80.0f, 100.0f, 2031.0f},
                                  {2.0f, -30.0f, 100.0f, 2021.0f},
                                  {2.0f, -30.0f, -60.0f, 2022.0f},
                                  {0.0f, 80.0f, 100.0f, 2031.0f}};

struct Outputs {
  int status;
  uint32_t dec, dip, total, grid;  // bit patterns
};

// A quiet NaN no computation produces: an output still holding it was not written.
constexpr uint32_t kUnwrittenBits = 0x7fc0deadU;

float floatOf(uint32_t bits) {
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void require(bool holds, const char *what, const Point *point = nullptr) {
  if (holds) return;
  if (point == nullptr) boussa_fuzz::fail(what);
  char where[160];
  std::snprintf(where, sizeof where, " at (%.9g, %.9g, %.9g, %.9g)",
                static_cast<double>(point->altKm), static_cast<double>(point->latDeg),
                static_cast<double>(point->lonDeg), static_cast<double>(point->timeYears));
  boussa_fuzz::fail(what + std::string(where));
}

bool isNaNOrWithin(float value, float low, float high) {
  return std::isnan(value) || (value >= low && value <= high);
}

// Evaluates one point through Boussa, or through model when one is given,
// and checks that the outputs are written and in range.
Outputs evaluate(const Point &point, boussa::Model *model = nullptr) {
  float dec = floatOf(kUnwrittenBits);
  float dip = dec;
  float total = dec;
  float grid = dec;
  const int status = model != nullptr ? model->evaluate(point.altKm, point.latDeg, point.lonDeg,
                                                        point.timeYears, &dec, &dip, &total, &grid)
                                      : Boussa(point.altKm, point.latDeg, point.lonDeg,
                                               point.timeYears, &dec, &dip, &total, &grid);
  require(status == EVAL_OK || status == EVAL_OUT_OF_SPAN, "evaluation result code", &point);
  require(bitsOf(dec) != kUnwrittenBits && bitsOf(dip) != kUnwrittenBits &&
              bitsOf(total) != kUnwrittenBits && bitsOf(grid) != kUnwrittenBits,
          "an output was not written", &point);
  require(isNaNOrWithin(dec, -180.0f, 180.0f), "declination outside -180..180", &point);
  require(isNaNOrWithin(dip, -90.0f, 90.0f), "inclination outside -90..90", &point);
  require(isNaNOrWithin(total, 0.0f, kInf), "negative total intensity", &point);
  if (!(std::fabs(point.latDeg) >= 55.0f)) {
    require(grid == NO_GRID_VARIATION, "grid variation where |latitude| < 55", &point);
  } else if (std::fabs(point.lonDeg) <= 180.0f) {
    require(isNaNOrWithin(grid, -180.0f, 180.0f), "grid variation outside -180..180", &point);
  }
  return {status, bitsOf(dec), bitsOf(dip), bitsOf(total), bitsOf(grid)};
}

bool sameBits(const Outputs &a, const Outputs &b) {
  return a.dec == b.dec && a.dip == b.dip && a.total == b.total && a.grid == b.grid;
}

// The result code the first evaluation after a load must give.
int firstStatus(float epoch, float timeYears) {
  const auto years = static_cast<float>(static_cast<double>(timeYears) - epoch);
  return years < 0.0f || years > BOUSSA_SPAN_YEARS ? EVAL_OUT_OF_SPAN : EVAL_OK;
}

// Whether a load of data must succeed: after the header piece, some piece
// starts with "9999". Pieces hold at most BOUSSA_PIECE_LENGTH characters, a
// line feed ends one, and a carriage return directly before a line feed does
// not count.
bool hasTerminator(const uint8_t *data, std::size_t size) {
  std::string piece;
  bool header = true;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
    piece.push_back(static_cast<char>(data[i]));
    if (data[i] == '\n' || piece.size() == BOUSSA_PIECE_LENGTH) {
      if (!header && piece.compare(0, 4, "9999") == 0) return true;
      header = false;
      piece.clear();
    }
  }
  return !header && piece.compare(0, 4, "9999") == 0;
}

// A model of epoch 0 and no coefficients: a load over it leaves the record's
// epoch as a new Model's is when the header has no number.
constexpr char kZeroEpochModel[] = "0 ZERO EPOCH\n9999\n";

struct Directories {
  std::string input, reference, zeroEpoch;  // each holds one coefficient file
};

Directories directories;

struct Reference {
  uint32_t epochBits;
  Outputs outputs[sizeof kReferencePoints / sizeof kReferencePoints[0]];
};

Reference reference;

// Loads the reference model and runs its sequence; the first time records the
// outputs, every later time requires exactly the same.
void loadReference(bool record) {
  float epoch = 0.0f;
  require(boussa_fuzz::loadModel(directories.reference, epoch) == LOAD_OK,
          "the reference model does not load");
  if (record) reference.epochBits = bitsOf(epoch);
  require(bitsOf(epoch) == reference.epochBits, "the reference epoch changed");
  std::size_t i = 0;
  for (const Point &point : kReferencePoints) {
    const Outputs outputs = evaluate(point);
    if (record) reference.outputs[i] = outputs;
    require(
        sameBits(outputs, reference.outputs[i]) && outputs.status == reference.outputs[i].status,
        "a reload of the reference model gives other outputs", &point);
    ++i;
  }
  require(reference.outputs[0].status == EVAL_OUT_OF_SPAN &&
              reference.outputs[std::size(kReferencePoints) - 1].status == EVAL_OK,
          "reference result codes");
}

// After a failed load: the state left by the reference sequence still gives
// its outputs, first with every cache reused, then rebuilt.
void checkReferenceUnchanged() {
  std::size_t i = std::size(kReferencePoints) - 1;
  require(sameBits(evaluate(kReferencePoints[i]), reference.outputs[i]),
          "a failed load changed the cached outputs", &kReferencePoints[i]);
  for (i = 1; i < std::size(kReferencePoints); ++i) {
    const Outputs outputs = evaluate(kReferencePoints[i]);
    require(sameBits(outputs, reference.outputs[i]) && outputs.status == EVAL_OK,
            "a failed load changed the model", &kReferencePoints[i]);
  }
}

bool sameFloats(const float *a, const float *b, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (bitsOf(a[i]) != bitsOf(b[i])) return false;
  }
  return true;
}

bool sameTables(const boussa::DegreeOrderTable &a, const boussa::DegreeOrderTable &b) {
  return sameFloats(&a[0][0], &b[0][0], sizeof a / sizeof a[0][0]);
}

// The parts of the state that a load alone determines.
bool sameLoadedModel(const boussa::ModelState &a, const boussa::ModelState &b) {
  bool same = sameTables(a.coef, b.coef) && sameTables(a.svCoef, b.svCoef) &&
              sameTables(a.recurK, b.recurK) &&
              sameFloats(a.degreeFactor, b.degreeFactor, std::size(a.degreeFactor)) &&
              sameFloats(a.orderFactor, b.orderFactor, std::size(a.orderFactor)) &&
              bitsOf(a.epoch) == bitsOf(b.epoch) && a.maxDegree == b.maxDegree;
  for (int n = 0; n < boussa::kTableSize; ++n) {
    for (int m = 0; m <= n; ++m) {
      same = same && bitsOf(a.schmidtFactor[m][n]) == bitsOf(b.schmidtFactor[m][n]);
    }
  }
  return same;
}

// Evaluates every point forward and backward and requires the same outputs
// for each point both ways. Returns the forward outputs.
std::vector<Outputs> evaluatePoints(float epoch) {
  std::vector<Outputs> forward(kPointCount);
  for (std::size_t i = 0; i < kPointCount; ++i) forward[i] = evaluate(kPoints[i]);
  require(forward[0].status == firstStatus(epoch, kPoints[0].timeYears),
          "out-of-span result of the first evaluation after a load", &kPoints[0]);
  for (std::size_t i = kPointCount; i-- > 0;) {
    require(sameBits(evaluate(kPoints[i]), forward[i]), "outputs depend on the evaluation before",
            &kPoints[i]);
  }
  return forward;
}

// After a successful load of the input: its outputs, then a reload of it.
void checkLoadedModel(float epoch) {
  static boussa::ModelState firstLoad;
  std::memcpy(&firstLoad, &boussa::modelState, sizeof firstLoad);
  const std::vector<Outputs> first = evaluatePoints(epoch);

  float epochAgain = floatOf(kUnwrittenBits);
  require(boussa_fuzz::loadModel(directories.input, epochAgain) == LOAD_OK,
          "loading the same file again failed");
  require(bitsOf(epochAgain) == bitsOf(epoch), "a reload gives another epoch");
  require(sameLoadedModel(firstLoad, boussa::modelState), "a reload gives another model");
  const std::vector<Outputs> again = evaluatePoints(epoch);
  for (std::size_t i = 0; i < kPointCount; ++i) {
    require(sameBits(first[i], again[i]) && first[i].status == again[i].status,
            "a reload gives other outputs", &kPoints[i]);
  }
}

// The input loaded through BoussaInit over the zero-epoch model (load result
// as given) and through Model::fromText: both load or neither does, and then
// the epochs agree and the Model and Boussa, called in turn, agree on every
// evaluation.
void checkModelFromText(const uint8_t *data, std::size_t size, int result) {
  float epoch = floatOf(kUnwrittenBits);
  require(boussa_fuzz::loadModel(directories.zeroEpoch, epoch) == LOAD_OK && epoch == 0.0f,
          "the zero-epoch model does not load");
  require(boussa_fuzz::loadModel(directories.input, epoch) == result,
          "a second load of the input gives another result");
  std::optional<boussa::Model> model =
      boussa::Model::fromText(std::string_view(reinterpret_cast<const char *>(data), size));
  require(model.has_value() == (result == LOAD_OK),
          "Model::fromText and BoussaInit disagree on whether the input loads");
  if (!model) return;
  require(bitsOf(model->epoch()) == bitsOf(epoch), "Model::fromText gives another epoch");
  for (const Point &point : kPoints) {
    const Outputs fromModel = evaluate(point, &*model);
    const Outputs fromBoussa = evaluate(point);
    require(sameBits(fromModel, fromBoussa) && fromModel.status == fromBoussa.status,
            "Model::fromText gives other outputs than BoussaInit", &point);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
  directories = {boussa_fuzz::makeTemporaryDirectory(), boussa_fuzz::makeTemporaryDirectory(),
                 boussa_fuzz::makeTemporaryDirectory()};
  boussa_fuzz::writeFile(directories.reference, BOUSSA_FILE_NAME, kReferenceModel,
                         sizeof kReferenceModel - 1);
  boussa_fuzz::writeFile(directories.zeroEpoch, BOUSSA_FILE_NAME, kZeroEpochModel,
                         sizeof kZeroEpochModel - 1);

  float dec = 0.0f;
  float dip = 0.0f;
  float total = 0.0f;
  float grid = 0.0f;
  require(Boussa(0.0f, 0.0f, 0.0f, 2020.0f, &dec, &dip, &total, &grid) == EVAL_NO_MODEL &&
              std::isnan(dec) && std::isnan(dip) && std::isnan(total) && std::isnan(grid),
          "evaluation before any load");
  loadReference(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  boussa_fuzz::writeFile(directories.input, BOUSSA_FILE_NAME, data, size);
  static boussa::ModelState before;
  std::memcpy(&before, &boussa::modelState, sizeof before);
  float epoch = floatOf(kUnwrittenBits);
  const int result = boussa_fuzz::loadModel(directories.input, epoch);
  require((result == LOAD_OK) == hasTerminator(data, size),
          "load result disagrees with the terminator rule");
  if (result == LOAD_NO_FILE) {
    require(bitsOf(epoch) == kUnwrittenBits, "a failed load wrote the epoch");
    // Byte for byte, padding included: nothing may have been written at all.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    const bool untouched = std::memcmp(&before, &boussa::modelState, sizeof before) == 0;
    require(untouched, "a failed load changed the model state");
    checkReferenceUnchanged();
  } else {
    require(bitsOf(epoch) != kUnwrittenBits, "a load did not write the epoch");
    checkLoadedModel(epoch);
  }
  checkModelFromText(data, size, result);
  loadReference(false);
  return 0;
}
