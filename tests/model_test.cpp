// boussa::Model against the C entry points of the same static copy: the
// same bits for the same sequence of calls, the same bytes loaded from text
// and from a file, and copies and models that evaluate on their own.
#include <boussa/model.h>
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "boussa.h"
#include "test_support.h"

namespace {

using boussa::Model;
using boussa::test::Evaluation;
using boussa::test::loadModelText;
using boussa::test::ReferenceRow;
using boussa::test::sameBits;
using boussa::test::TempDirectory;
using namespace std::string_literals;

const std::string kBundledDirectory = BOUSSA_SOURCE_DIR "/data";
const std::string kIgrf14Directory = BOUSSA_SOURCE_DIR "/tests/fixtures/igrf14";

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Point {
  float altKm, latDeg, lonDeg, timeYears;
};

// Places and times that miss and hit each cache in turn (position, longitude,
// time), the poles, 55 degrees, a NaN, and a negative time, after which the
// span is tested again; the first lies outside the span of every model here.
const std::vector<Point> kSequence = {
    {0.0f, 45.0f, 10.0f, 2031.0f},   {0.0f, 45.0f, 10.0f, 2031.0f},
    {0.0f, 45.0f, -60.0f, 2031.0f},  {0.0f, 45.0f, -60.0f, 2026.0f},
    {12.0f, 45.0f, -60.0f, 2026.0f}, {12.0f, -70.0f, -60.0f, 2026.0f},
    {0.0f, 90.0f, 0.0f, 2025.5f},    {0.0f, -90.0f, 30.0f, 2025.5f},
    {0.0f, 55.0f, 170.0f, 2027.0f},  {0.0f, kNaN, 170.0f, 2027.0f},
    {0.0f, 55.0f, 170.0f, 2027.0f},  {300.0f, 20.0f, 30.0f, -1.0f},
    {300.0f, 20.0f, 30.0f, 2040.0f}, {300.0f, 20.0f, 30.0f, 2040.0f},
    {0.5f, -33.9f, 18.4f, 2028.25f},
};

Evaluation evaluate(Model &model, const Point &p) {
  Evaluation e{};
  e.status = model.evaluate(p.altKm, p.latDeg, p.lonDeg, p.timeYears, &e.decDeg, &e.dipDeg,
                            &e.totalIntensity, &e.gridVarDeg);
  return e;
}

Evaluation evaluate(const Point &p) {
  return boussa::test::evaluate(p.altKm, p.latDeg, p.lonDeg, p.timeYears);
}

std::vector<Evaluation> evaluateAll(Model &model, const std::vector<Point> &points) {
  std::vector<Evaluation> results;
  for (const Point &p : points) results.push_back(evaluate(model, p));
  return results;
}

std::vector<Evaluation> evaluateAll(const std::vector<Point> &points) {
  std::vector<Evaluation> results;
  for (const Point &p : points) results.push_back(evaluate(p));
  return results;
}

// Requires the same bits and result codes, call by call.
void expectSameBits(const std::vector<Evaluation> &actual, const std::vector<Evaluation> &expected,
                    const std::string &what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_TRUE(sameBits(actual[i], expected[i])) << what << ", call " << i;
  }
}

std::string modelFile(const std::string &directory) {
  return directory + "/" BOUSSA_FILE_NAME;
}

std::vector<Point> inputsOf(const std::vector<ReferenceRow> &rows) {
  std::vector<Point> points;
  for (const ReferenceRow &row : rows) {
    points.push_back({row.input[0], row.input[1], row.input[2], row.input[3]});
  }
  return points;
}

TEST(Model, ReferenceEvaluationsGiveTheBitsOfTheCFunctions) {
  // The chosen rows, then the random ones, each run on a fresh load: the
  // Model and the static record called alternately, call for call.
  for (const auto &rows : {boussa::test::readTextRows(kIgrf14Directory + "/expected_bits.txt"),
                           boussa::test::readBinaryRows(kIgrf14Directory + "/expected_bits.bin")}) {
    ASSERT_FALSE(rows.empty());
    boussa::test::setDataDirectory(kIgrf14Directory);
    float epoch = 0.0f;
    ASSERT_EQ(BoussaInit(&epoch), LOAD_OK);
    std::optional<Model> model = Model::fromFile(modelFile(kIgrf14Directory).c_str());
    ASSERT_TRUE(model);
    EXPECT_TRUE(sameBits(model->epoch(), epoch));
    int mismatches = 0;
    for (const Point &p : inputsOf(rows)) {
      const Evaluation fromModel = evaluate(*model, p);
      const Evaluation fromC = evaluate(p);
      if (!sameBits(fromModel, fromC) && ++mismatches <= 5) {
        ADD_FAILURE() << "at " << p.altKm << ' ' << p.latDeg << ' ' << p.lonDeg << ' '
                      << p.timeYears << ": Model " << fromModel.status << ' ' << fromModel.decDeg
                      << ' ' << fromModel.dipDeg << ' ' << fromModel.totalIntensity << ' '
                      << fromModel.gridVarDeg << ", C " << fromC.status << ' ' << fromC.decDeg
                      << ' ' << fromC.dipDeg << ' ' << fromC.totalIntensity << ' '
                      << fromC.gridVarDeg;
      }
    }
    EXPECT_EQ(mismatches, 0) << "of " << rows.size() << " rows";
  }
}

TEST(Model, TwoModelsCalledInTurnEachGiveTheirOwnSequenceThroughTheCFunctions) {
  // Two models of other epochs and coefficients, called alternately, each on
  // its own sequence; then each sequence alone after a BoussaInit of its file.
  const std::string otherText = boussa::test::syntheticModelText(2017.5f);
  std::optional<Model> bundled = Model::fromFile(modelFile(kBundledDirectory).c_str());
  std::optional<Model> other = Model::fromText(otherText);
  ASSERT_TRUE(bundled && other);
  const std::vector<Point> otherSequence(kSequence.rbegin(), kSequence.rend());
  std::vector<Evaluation> fromBundled;
  std::vector<Evaluation> fromOther;
  for (std::size_t i = 0; i < kSequence.size(); ++i) {
    fromBundled.push_back(evaluate(*bundled, kSequence[i]));
    fromOther.push_back(evaluate(*other, otherSequence[i]));
  }

  float epoch = 0.0f;
  boussa::test::setDataDirectory(kBundledDirectory);
  ASSERT_EQ(BoussaInit(&epoch), LOAD_OK);
  EXPECT_EQ(bundled->epoch(), epoch);
  expectSameBits(fromBundled, evaluateAll(kSequence), "the bundled model");
  ASSERT_EQ(loadModelText(otherText, &epoch), LOAD_OK);
  EXPECT_EQ(other->epoch(), epoch);
  expectSameBits(fromOther, evaluateAll(otherSequence), "the synthetic model");
}

TEST(Model, LoadsTheBytesBoussaInitLoads) {
  // Each text loaded three ways: BoussaInit from a file, fromFile from the
  // same file, fromText from its bytes. All must load or fail together and
  // then give the same epoch and the same bits.
  const std::string header = "2022.5 T\n";
  const std::string records = "1 0 -29000 0 10 0\n1 1 -1500 4600 7 -25\n2 2 1600 -700 4 -20\n";
  const std::string terminator = "9999\n";
  std::string crlf;
  for (const char c : boussa::test::syntheticModelText()) crlf += c == '\n' ? "\r\n"s : ""s + c;
  struct Case {
    const char *what;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"the bundled model", boussa::test::readFile(modelFile(kBundledDirectory))},
      {"carriage returns before line feeds", crlf},
      {"carriage returns elsewhere",
       "2022.5 T\r\r\n1 0 -29000 0 10\r0\r\n1 1 -1500\r 4600 7 -25\r\r\n9999\r"},
      {"NUL bytes", header + "1 0 -29000 0 10 0 \0 1 1 1e4 1e4 1e2 1e2\n"s + "99\0009 no\n"s +
                        "\0 2 1 1e4 1e4 1e2 1e2\n"s + std::string(78, ' ') + "\0"s +
                        "2 2 1600 -700 4 -20\n" + "9999\0 end\n"s},
      {"lines longer than a piece", header + std::string(79, ' ') + "1 1 -1500 4600 7 -25\n" +
                                        "2 1 1 2 3 4" + std::string(200, 'x') + "\n" + terminator},
      {"a header longer than a piece",
       "2024.0 " + std::string(72, 'x') + "1 1 9 8 7 6\n" + records + terminator},
      {"a terminator without a line feed", header + records + "9999"},
      {"ends before the terminator", header + records},
      {"a terminator in the header only", "9999\n"},
      {"empty", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const TempDirectory directory;
    directory.write(BOUSSA_FILE_NAME, c.text);
    boussa::test::setDataDirectory(directory.path().string());
    float epoch = 0.0f;
    const bool loaded = BoussaInit(&epoch) == LOAD_OK;
    std::optional<Model> fromText = Model::fromText(c.text);
    std::optional<Model> fromFile = Model::fromFile(modelFile(directory.path().string()).c_str());
    EXPECT_EQ(fromText.has_value(), loaded);
    EXPECT_EQ(fromFile.has_value(), loaded);
    if (!loaded || !fromText || !fromFile) continue;
    EXPECT_TRUE(sameBits(fromText->epoch(), epoch));
    EXPECT_TRUE(sameBits(fromFile->epoch(), epoch));
    const std::vector<Evaluation> expected = evaluateAll(kSequence);
    expectSameBits(evaluateAll(*fromText, kSequence), expected, "fromText");
    expectSameBits(evaluateAll(*fromFile, kSequence), expected, "fromFile");
  }
}

TEST(Model, FailsWhereTheFileDoesNotOpen) {
  const TempDirectory directory;
  std::filesystem::create_directory(directory.path() / "wmm.dat");
  for (const std::string &path :
       {(directory.path() / "missing.dat").string(), (directory.path() / "wmm.dat").string(),
        (directory.path() / "missing" / "wmm.dat").string()}) {
    EXPECT_FALSE(Model::fromFile(path.c_str())) << path;
  }
}

TEST(Model, HeaderWithoutANumberGivesEpochZeroWhateverWasLoadedBefore) {
  // BoussaInit keeps the epoch of the load before; a Model has none before.
  const std::string noNumber = "MODEL 2030\n1 0 -30000 0 10 0\n9999\n";
  float epoch = 0.0f;
  ASSERT_EQ(loadModelText("2017.25 EARLIER\n9999\n", &epoch), LOAD_OK);
  ASSERT_EQ(loadModelText(noNumber, &epoch), LOAD_OK);
  EXPECT_EQ(epoch, 2017.25f);
  std::optional<Model> model = Model::fromText(noNumber);
  ASSERT_TRUE(model);
  EXPECT_TRUE(sameBits(model->epoch(), 0.0f));
  // The span follows the epoch: 2020 is in the span of 2017.25 but not of 0,
  // so the first evaluation after each load tells the two apart.
  EXPECT_EQ(boussa::test::evaluate(0.0f, 10.0f, 10.0f, 2020.0f).status, EVAL_OK);
  EXPECT_EQ(evaluate(*model, {0.0f, 10.0f, 10.0f, 2020.0f}).status, EVAL_OUT_OF_SPAN);
}

TEST(Model, CopiesEvaluateOnTheirOwn) {
  // Copies made before any evaluation and midway through the sequence finish
  // it as the original would have. The original meanwhile evaluates
  // elsewhere, ending at a negative time, after which its own next
  // evaluation is tested for the span: the copies' next one (out of span,
  // after a time in it) must not be.
  std::optional<Model> straight = Model::fromFile(modelFile(kBundledDirectory).c_str());
  ASSERT_TRUE(straight);
  const std::vector<Evaluation> expected = evaluateAll(*straight, kSequence);
  constexpr std::ptrdiff_t kMidway = 2;
  const std::vector<Point> tail(kSequence.begin() + kMidway, kSequence.end());
  const std::vector<Evaluation> expectedTail(expected.begin() + kMidway, expected.end());
  ASSERT_EQ(expectedTail[0].status, EVAL_OK);
  const std::vector<Point> elsewhere = {{9.0f, 1.0f, 2.0f, 2029.0f}, {0.0f, -80.0f, 100.0f, -5.0f}};

  std::optional<Model> original = Model::fromFile(modelFile(kBundledDirectory).c_str());
  ASSERT_TRUE(original);
  Model unevaluated(*original);
  evaluate(*original, kSequence[0]);
  evaluate(*original, kSequence[1]);
  Model constructed(*original);
  std::optional<Model> assigned = Model::fromText(boussa::test::syntheticModelText(2017.5f));
  ASSERT_TRUE(assigned);
  evaluate(*assigned, kSequence[0]);
  *assigned = *original;
  Model beforeMove(*original);
  Model moved(std::move(beforeMove));
  evaluateAll(*original, elsewhere);

  expectSameBits(evaluateAll(unevaluated, kSequence), expected, "copied before evaluating");
  expectSameBits(evaluateAll(constructed, tail), expectedTail, "copy-constructed");
  expectSameBits(evaluateAll(*assigned, tail), expectedTail, "copy-assigned");
  expectSameBits(evaluateAll(moved, tail), expectedTail, "moved");
  EXPECT_EQ(evaluate(*original, tail[0]).status, EVAL_OUT_OF_SPAN);
}

}  // namespace
