/*
 * field_at_places.c - load the Boussa model and print the main field at a few
 * places, as a program that uses the installed library would.
 *
 * Usage: field_at_places [decimal-year]    (default 2026.0)
 *
 * The model is $BOUSSA_DATA/wmm.dat (./wmm.dat when BOUSSA_DATA is not set);
 * the installed one is <prefix>/share/boussa/wmm.dat. Build it with CMake
 * (CMakeLists.txt here, find_package) or with pkg-config:
 *
 *     cc -std=c99 -o field_at_places field_at_places.c $(pkg-config --cflags --libs boussa)
 *
 * Exits 1 when the model cannot be loaded.
 */
#include <boussa.h>
#include <stdio.h>
#include <stdlib.h>

/* A place to evaluate the field at: geodetic latitude and longitude
 * (degrees), height above the ellipsoid (km). */
struct Place {
  const char *name;
  float latDeg;
  float lonDeg;
  float altKm;
};

static const struct Place places[] = {
    {"Ottawa", 45.4f, -75.7f, 0.07f},
    {"Quito", -0.22f, -78.5f, 2.85f},
    {"Cape Town", -33.9f, 18.4f, 0.0f},
    {"Longyearbyen", 78.22f, 15.65f, 0.0f},
    {"McMurdo Station", -77.85f, 166.67f, 0.0f},
    {"over Singapore", 1.35f, 103.82f, 400.0f},
};

/* Prints one row of the table; grid variation only where it is defined. */
static void print_field(const struct Place *place, float year) {
  float dec, dip, total, grid;
  int status = Boussa(place->altKm, place->latDeg, place->lonDeg, year, &dec, &dip, &total, &grid);
  printf("%-16s %7.2f %8.2f %7.2f %9.3f %9.3f %10.1f ", place->name, place->latDeg, place->lonDeg,
         place->altKm, dec, dip, total);
  if (grid == NO_GRID_VARIATION) {
    printf("%9s\n", "-");
  } else {
    printf("%9.3f\n", grid);
  }
  /* Reported on the first evaluation after the load only: one note for the table. */
  if (status == EVAL_OUT_OF_SPAN) {
    printf("note: %.2f is outside the five years that begin at the model epoch\n", year);
  }
}

int main(int argc, char **argv) {
  float year = argc > 1 ? strtof(argv[1], NULL) : 2026.0f;
  float epoch = 0.0f;
  size_t i;

  if (BoussaInit(&epoch) != LOAD_OK) {
    const char *dir = getenv("BOUSSA_DATA");
    fprintf(stderr, "field_at_places: cannot load the model %s/" BOUSSA_FILE_NAME "\n",
            dir ? dir : ".");
    return 1;
  }
  printf("model epoch %.2f, year %.2f\n", epoch, year);
  printf("%-16s %7s %8s %7s %9s %9s %10s %9s\n", "place", "lat", "lon", "alt km", "decl", "incl",
         "total", "grid var");
  for (i = 0; i < sizeof places / sizeof places[0]; i++) {
    print_field(&places[i], year);
  }
  return 0;
}
