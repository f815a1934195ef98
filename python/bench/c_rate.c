/* The C library's own rate: points read from a file of binary32 quadruples
 * (alt_km, lat, lon, year), evaluated one call at a time; prints the best
 * nanoseconds a point over the given number of runs. */
#define _POSIX_C_SOURCE 199309L
#include <boussa.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double seconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + 1e-9 * (double)now.tv_nsec;
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: c_rate POINTS.f32 RUNS\n");
    return 2;
  }
  FILE *in = fopen(argv[1], "rb");
  if (in == NULL) {
    perror(argv[1]);
    return 1;
  }
  fseek(in, 0, SEEK_END);
  const long count = ftell(in) / (long)(4 * sizeof(float));
  rewind(in);
  float *points = malloc((size_t)count * 4 * sizeof(float));
  float *outputs = malloc((size_t)count * 4 * sizeof(float));
  if (points == NULL || outputs == NULL ||
      fread(points, 4 * sizeof(float), (size_t)count, in) != (size_t)count) {
    fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  fclose(in);
  float epoch;
  if (BoussaInit(&epoch) != LOAD_OK) {
    fprintf(stderr, "cannot load the model from BOUSSA_DATA\n");
    return 1;
  }
  double best = 1e30;
  for (int run = 0; run < atoi(argv[2]); ++run) {
    const double start = seconds();
    for (long i = 0; i < count; ++i) {
      const float *p = points + 4 * i;
      float *o = outputs + 4 * i;
      Boussa(p[0], p[1], p[2], p[3], o, o + 1, o + 2, o + 3);
    }
    const double elapsed = seconds() - start;
    if (elapsed < best) best = elapsed;
  }
  printf("%.1f\n", 1e9 * best / (double)count);
  return 0;
}
