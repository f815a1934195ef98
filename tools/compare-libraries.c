/*
 * compare-libraries - evaluate two builds of libboussa side by side and report
 * every evaluation whose results differ in a single bit.
 *
 *     compare-libraries OLD.so NEW.so COUNT MODEL_DIR...
 *
 * Given: the two shared libraries (two different files: a file opened twice is
 * one loaded object with one state), the number of evaluations per model, and
 * one or more directories each holding a wmm.dat.
 * Prints: the first differences (inputs, then each build's status and four
 * outputs with their bits), then one line with the count compared and the
 * count that differ.
 * Exit status: 0 when nothing differs, 1 when something does, 2 when a library
 * cannot be opened or the arguments are wrong.
 *
 * Notes:
 *  1. Both libraries are opened with RTLD_LOCAL | RTLD_NOW, so each keeps its
 *     own static model and caches, and every call goes to both in turn with the
 *     same inputs: their caches see the same history.
 *  2. The sequence: an evaluation before any load, a load that fails (a missing
 *     directory) and an evaluation after it; then for each model directory a
 *     load (BOUSSA_DATA set to it) and COUNT evaluations, with the same model
 *     loaded again halfway. Load results and epochs are compared too.
 *  3. The inputs walk every cache: runs of 1 to 40 evaluations in which only
 *     the longitude changes, only the time, only the altitude, only the
 *     latitude, the altitude and the latitude, everything, or nothing (a
 *     repeat); about one evaluation in 20 takes an edge value in one input
 *     (NaN, +-infinity, +-0, +-1e30, +-1e-40, latitude +-90 and +-55, longitude
 *     +-180 and +-360, altitude -1000 and -6418.79, times 0, -1, -2025, 1e6),
 *     after which the walk goes on from where it was. The generator is seeded
 *     the same way every run, so a difference found is found again.
 *  4. Outputs are compared bit for bit, except that two NaNs are equal whatever
 *     their sign and payload. Each output starts as a number no evaluation
 *     gives, so an output one build leaves unwritten shows.
 */
#define _POSIX_C_SOURCE 200809L /* setenv */
#include <boussa.h>
#include <dlfcn.h>
#include <inttypes.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef int (*InitFunction)(float *);
typedef int (*EvalFunction)(float, float, float, float, float *, float *, float *, float *);

typedef struct {
  const char *label;
  void *handle;
  InitFunction init;
  EvalFunction eval;
} Build;

typedef struct {
  float alt_km, lat_deg, lon_deg, time_years;
} Input;

typedef struct {
  int status;
  float out[4]; /* declination, inclination, total intensity, grid variation */
} Result;

static const char *const kOutputNames[4] = {"D", "I", "F", "GV"};
static const float kUnwritten = -12345.678f;
static const unsigned kDifferencesShown = 8;

/* Opens one build and finds its two entry points; 0 on success. */
static int open_build(Build *build, const char *label, const char *path) {
  build->label = label;
  build->handle = dlopen(path, RTLD_LOCAL | RTLD_NOW);
  if (build->handle == NULL) {
    fprintf(stderr, "compare-libraries: cannot open %s: %s\n", path, dlerror());
    return 1;
  }
  /* POSIX: a function pointer is read through an object pointer's bits. */
  void *init = dlsym(build->handle, "BoussaInit");
  void *eval = dlsym(build->handle, "Boussa");
  if (init == NULL || eval == NULL) {
    fprintf(stderr, "compare-libraries: %s lacks BoussaInit or Boussa\n", path);
    return 1;
  }
  memcpy(&build->init, &init, sizeof init);
  memcpy(&build->eval, &eval, sizeof eval);
  return 0;
}

/* The generator: splitmix64 from a fixed seed. */
static uint64_t random_state = 0x2545F4914F6CDD1Du;

static uint64_t next_random(void) {
  uint64_t z = (random_state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

static unsigned below(unsigned n) { return (unsigned)(next_random() % n); }

static float uniform(double low, double high) {
  return (float)(low + (high - low) * ((double)(next_random() >> 11) * 0x1p-53));
}

static float any_element(const float *values, size_t count) {
  return values[below((unsigned)count)];
}

#define ELEMENT(values) any_element(values, sizeof values / sizeof values[0])

static const float kAnyEdge[] = {NAN, INFINITY, -INFINITY, 0.0f, -0.0f, 1e30f, -1e30f, 1e-40f, -1e-40f};
static const float kAltitudeEdge[] = {-1000.0f, -6418.79f};
static const float kLatitudeEdge[] = {90.0f, -90.0f, 55.0f, -55.0f};
static const float kLongitudeEdge[] = {180.0f, -180.0f, 360.0f, -360.0f};
static const float kTimeEdge[] = {0.0f, -1.0f, -2025.0f, 1e6f};

/* Ordinary values: the heights and times a model is meant for and some beyond,
 * latitudes that now and then come close to a pole. */
static float ordinary_altitude(void) { return below(8) == 0 ? uniform(-100, 40000) : uniform(-1, 1000); }

static float ordinary_latitude(void) {
  if (below(16) != 0) return uniform(-90, 90);
  const float from_pole = uniform(0, 0.5);
  return below(2) == 0 ? 90.0f - from_pole : from_pole - 90.0f;
}

static float ordinary_longitude(void) { return below(8) == 0 ? uniform(-360, 360) : uniform(-180, 180); }

static float ordinary_time(float epoch) { return uniform((double)epoch - 10, (double)epoch + 15); }

/* One input with an edge value in one of its four places. */
static Input with_edge(Input input) {
  const int from_any = below(2) == 0;
  switch (below(4)) {
    case 0: input.alt_km = from_any ? ELEMENT(kAnyEdge) : ELEMENT(kAltitudeEdge); break;
    case 1: input.lat_deg = from_any ? ELEMENT(kAnyEdge) : ELEMENT(kLatitudeEdge); break;
    case 2: input.lon_deg = from_any ? ELEMENT(kAnyEdge) : ELEMENT(kLongitudeEdge); break;
    default: input.time_years = from_any ? ELEMENT(kAnyEdge) : ELEMENT(kTimeEdge); break;
  }
  return input;
}

enum Walk { LONGITUDE, TIME, ALTITUDE, LATITUDE, ALTITUDE_AND_LATITUDE, EVERYTHING, REPEAT, WALKS };

/* The walk through the inputs: the current run, its length left, the place
 * the run starts from and the input last evaluated. */
typedef struct {
  enum Walk walk;
  unsigned left;
  Input base;
  Input last;
} Walker;

static Input next_input(Walker *walker, float epoch) {
  if (walker->left == 0) {
    walker->walk = (enum Walk)below(WALKS);
    walker->left = 1 + below(40);
  }
  walker->left--;
  Input *base = &walker->base;
  switch (walker->walk) {
    case LONGITUDE: base->lon_deg = ordinary_longitude(); break;
    case TIME: base->time_years = ordinary_time(epoch); break;
    case ALTITUDE: base->alt_km = ordinary_altitude(); break;
    case LATITUDE: base->lat_deg = ordinary_latitude(); break;
    case ALTITUDE_AND_LATITUDE:
      base->alt_km = ordinary_altitude();
      base->lat_deg = ordinary_latitude();
      break;
    case EVERYTHING:
      base->alt_km = ordinary_altitude();
      base->lat_deg = ordinary_latitude();
      base->lon_deg = ordinary_longitude();
      base->time_years = ordinary_time(epoch);
      break;
    case REPEAT:
    case WALKS: return walker->last;
  }
  walker->last = below(20) == 0 ? with_edge(*base) : *base;
  return walker->last;
}

static Result evaluate(const Build *build, Input input) {
  Result result = {0, {kUnwritten, kUnwritten, kUnwritten, kUnwritten}};
  result.status = build->eval(input.alt_km, input.lat_deg, input.lon_deg, input.time_years,
                              &result.out[0], &result.out[1], &result.out[2], &result.out[3]);
  return result;
}

static uint32_t bits_of(float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

static int same_float(float a, float b) {
  return (isnan(a) && isnan(b)) || bits_of(a) == bits_of(b);
}

static int same_result(const Result *a, const Result *b) {
  if (a->status != b->status) return 0;
  for (int i = 0; i < 4; ++i) {
    if (!same_float(a->out[i], b->out[i])) return 0;
  }
  return 1;
}

static void print_result(const char *label, const Result *result) {
  printf("    %s: status %d", label, result->status);
  for (int i = 0; i < 4; ++i) {
    printf("  %s %.9g [%08" PRIx32 "]", kOutputNames[i], (double)result->out[i], bits_of(result->out[i]));
  }
  printf("\n");
}

/* The running tally, and where the evaluations are. */
typedef struct {
  const Build *old_build, *new_build;
  const char *where;
  unsigned long long compared, differ;
} Tally;

static void compare_evaluation(Tally *tally, Input input) {
  const Result a = evaluate(tally->old_build, input);
  const Result b = evaluate(tally->new_build, input);
  tally->compared++;
  if (same_result(&a, &b)) return;
  if (tally->differ++ < kDifferencesShown) {
    printf("  evaluation %llu (%s): alt %.9g km, lat %.9g, lon %.9g, time %.9g\n", tally->compared,
           tally->where, (double)input.alt_km, (double)input.lat_deg, (double)input.lon_deg,
           (double)input.time_years);
    print_result(tally->old_build->label, &a);
    print_result(tally->new_build->label, &b);
  }
}

/* Loads the model in DIRECTORY into both builds; returns the epoch, or NaN when
 * the load failed (in both: a load whose result differs is a difference). */
static float compare_load(Tally *tally, const char *directory) {
  setenv("BOUSSA_DATA", directory, 1);
  float epoch_old = kUnwritten, epoch_new = kUnwritten;
  const int status_old = tally->old_build->init(&epoch_old);
  const int status_new = tally->new_build->init(&epoch_new);
  tally->compared++;
  if (status_old != status_new || !same_float(epoch_old, epoch_new)) {
    if (tally->differ++ < kDifferencesShown) {
      printf("  load of %s: %s status %d epoch %.9g, %s status %d epoch %.9g\n", directory,
             tally->old_build->label, status_old, (double)epoch_old, tally->new_build->label,
             status_new, (double)epoch_new);
    }
  }
  return status_old == LOAD_OK ? epoch_old : NAN;
}

int main(int argc, char **argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: compare-libraries OLD.so NEW.so COUNT MODEL_DIR...\n");
    return 2;
  }
  char *end = NULL;
  const unsigned long long count = strtoull(argv[3], &end, 10);
  if (*argv[3] == '\0' || *end != '\0') {
    fprintf(stderr, "compare-libraries: COUNT '%s' is not a whole number\n", argv[3]);
    return 2;
  }
  Build old_build, new_build;
  if (open_build(&old_build, "old", argv[1]) != 0 || open_build(&new_build, "new", argv[2]) != 0) {
    return 2;
  }
  if (old_build.handle == new_build.handle) {
    fprintf(stderr, "compare-libraries: %s and %s are one loaded object; give two files\n",
            argv[1], argv[2]);
    return 2;
  }

  Tally tally = {&old_build, &new_build, "before any load", 0, 0};
  const Input start = {0.0f, 45.0f, 10.0f, 2025.0f};
  compare_evaluation(&tally, start);
  compare_load(&tally, "/nonexistent-boussa-model-directory");
  compare_evaluation(&tally, start);

  for (int m = 4; m < argc; ++m) {
    tally.where = argv[m];
    float epoch = compare_load(&tally, argv[m]);
    if (isnan(epoch)) {
      fprintf(stderr, "compare-libraries: %s/%s does not load\n", argv[m], BOUSSA_FILE_NAME);
      return 2;
    }
    Walker walker = {EVERYTHING, 0, {0.0f, 0.0f, 0.0f, epoch}, {0.0f, 0.0f, 0.0f, epoch}};
    for (unsigned long long i = 0; i < count; ++i) {
      if (i == count / 2) epoch = compare_load(&tally, argv[m]);
      compare_evaluation(&tally, next_input(&walker, epoch));
    }
  }
  printf("library: %llu evaluations and loads compared, %llu differ\n", tally.compared,
         tally.differ);
  return tally.differ == 0 ? 0 : 1;
}
