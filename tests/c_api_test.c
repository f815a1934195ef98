/* The public header as a C99 program sees it: evaluation before any load,
 * then the axial-dipole fixture that BOUSSA_DATA points to. */
#include <math.h>
#include <stdio.h>

#include "boussa.h"

/* Takes the C interface from an unloaded library through a load to an evaluation, counting failed
   checks so that one failure does not hide later ones; the exit code is 1 if the count is nonzero. */
static int failures = 0;

static void check(int condition, const char *what) {
  if (!condition) {
    printf("FAILED: %s\n", what);
    ++failures;
  }
}

int main(void) {
  float epoch = -1.0f, dec = 0.0f, dip = 0.0f, total = 0.0f, grid = 0.0f;
  int status = Boussa(0.0f, 60.0f, 0.0f, 2020.0f, &dec, &dip, &total, &grid);
  check(status == EVAL_NO_MODEL, "no model: EVAL_NO_MODEL");
  check(isnan(dec) && isnan(dip) && isnan(total) && isnan(grid), "no model: NaN outputs");

  check(BoussaInit(&epoch) == LOAD_OK, "fixture loads");
  check(epoch == 2020.0f, "fixture epoch");
  status = Boussa(0.0f, 60.0f, 25.0f, 2021.0f, &dec, &dip, &total, &grid);
  check(status == EVAL_OK, "in span");
  check(dec == 0.0f, "an axial dipole points to the geographic pole");
  check(grid == -25.0f, "grid variation is declination minus longitude");
  /* For a dipole, tan(dip) = 2 tan(latitude): at 60 degrees that is 2 x 1.732 = 3.464, a dip of
     about 73.9 degrees. */
  check(dip > 70.0f && dip < 80.0f, "inclination at 60 N");
  check(total > 50000.0f && total < 60000.0f, "intensity at 60 N");
  printf("%d failed\n", failures);
  return failures == 0 ? 0 : 1;
}
