/*
 * boussa.h - the Earth's main magnetic field from a degree-12 spherical-harmonic
 * model read from a coefficient file in the World Magnetic Model layout.
 *
 * Two entry points: BoussaInit loads the model, Boussa evaluates it at one place
 * and time. All state lives in one static record inside the library, so calls must
 * never overlap (from one thread or several); the host serialises them.
 *
 * Numbers: every value the library stores is an IEEE 754 binary32 float, each
 * formula is evaluated in binary64 and rounded once when stored. The results are
 * bit-reproducible on every x86-64 processor given the same coefficient file and
 * inputs, whether the library takes its SSE2 path there or, where the processor
 * has AVX2 and FMA, its AVX2 path (chosen by each load).
 *
 * Example (C99):
 *
 *     #include <boussa.h>
 *     #include <stdio.h>
 *
 *     int main(void) {
 *         float epoch, dec, dip, total, grid;
 *         if (BoussaInit(&epoch) != LOAD_OK) return 1;    // $BOUSSA_DATA/wmm.dat
 *         Boussa(0.0f, 45.3f, -75.7f, 2026.5f, &dec, &dip, &total, &grid);
 *         printf("D %.2f  I %.2f  F %.0f nT\n", dec, dip, total);
 *         return 0;
 *     }
 *
 * Calling convention: the platform's C convention (cdecl on 32-bit Windows, the
 * Microsoft x64 convention on 64-bit Windows, System V elsewhere).
 *
 * Windows: the library is boussa.dll, exporting BoussaInit as ordinal 1 and
 * Boussa as ordinal 2 by these undecorated names, so a host may bind either
 * way with GetProcAddress; it does no work of its own when loaded or unloaded.
 */
#ifndef BOUSSA_H
#define BOUSSA_H

#if defined(_WIN32)
#if defined(BOUSSA_BUILD)
#define BOUSSA_API __declspec(dllexport)
#else
#define BOUSSA_API __declspec(dllimport)
#endif
#define BOUSSA_CALL __cdecl
#else
#define BOUSSA_API __attribute__((visibility("default")))
#define BOUSSA_CALL
#endif

/* Results of BoussaInit. */
#define LOAD_OK 0      /* the file was read and the model prepared */
#define LOAD_NO_FILE 1 /* no complete coefficient file could be read; nothing changed */

/* Results of Boussa. */
#define EVAL_OK 0          /* outputs written */
#define EVAL_OUT_OF_SPAN 2 /* outputs written; time outside [epoch, epoch + 5] (see Boussa) */
#define EVAL_NO_MODEL 3    /* no model loaded yet; all four outputs are quiet NaN */

/* Written to *gridVarDeg where grid variation is not defined (|latitude| < 55). */
#define NO_GRID_VARIATION (-999.0f)

/* The coefficient file: its name, the longest directory BOUSSA_DATA may name,
 * the length of the pieces its lines are read in, the highest degree and order
 * summed, and the span in years from the epoch over which its rates hold. */
#define BOUSSA_FILE_NAME "wmm.dat"
#define BOUSSA_MAX_DATA_DIR 119
#define BOUSSA_PIECE_LENGTH 79
#define BOUSSA_MAX_DEGREE 12
#define BOUSSA_SPAN_YEARS 5.0f

#ifdef __cplusplus
extern "C" {
#endif

/*
 * BoussaInit - load a coefficient file and prepare the model.
 *
 * Given:
 *   epochOut  pointer to a writable float (not tested for NULL)
 * Returned:
 *   *epochOut the model epoch in decimal years, from the file's header line
 *   result    LOAD_OK or LOAD_NO_FILE
 *
 * Notes:
 *  1. The file is $BOUSSA_DATA/wmm.dat, the value taken exactly as set (an empty
 *     value gives "/wmm.dat"), or ./wmm.dat when BOUSSA_DATA is not set. A value
 *     longer than 119 bytes gives LOAD_NO_FILE.
 *  2. Layout: a header line "epoch name ...", then one line "n m g h g' h'" per
 *     coefficient (Schmidt quasi-normalised Gauss coefficients and their yearly
 *     rates, in the unit the total intensity is to be reported in), then a line
 *     whose first four characters are "9999". Lines are read in pieces of at most
 *     79 characters; a carriage return before a line feed is dropped. Records with
 *     m > n, n or m outside 0..12, or fewer than six numbers are skipped.
 *     Numbers are decimal, after any white space: an integer is an optional sign
 *     and digits; a float is an optional sign, digits with an optional point and
 *     further digits (one digit at least), then, after a digit, an optional
 *     exponent "e" or "E", sign and digits. There is no infinity, NaN or
 *     hexadecimal form, and the point is a point whatever the locale. A float
 *     is read as the nearest binary32 (beyond its range: infinity or zero).
 *  3. A load is all or nothing: if the file does not open, or ends before its
 *     terminator line, the result is LOAD_NO_FILE and neither the model loaded
 *     earlier, its caches, nor *epochOut change.
 *  4. Every load starts from empty coefficient tables. If the header has no
 *     number, the epoch keeps its previous value (0 before the first load).
 *  5. BoussaInit may be called again at any time; a successful reload makes the
 *     next evaluation recompute everything and test the time span again.
 */
BOUSSA_API int BOUSSA_CALL BoussaInit(float *epochOut);

/*
 * Boussa - evaluate the main field at one place and time.
 *
 * Given:
 *   altKm           height above the WGS 84 ellipsoid (km)
 *   latDeg          geodetic latitude (degrees, north positive)
 *   lonDeg          longitude (degrees, east positive; any value, not reduced)
 *   timeYears       time as a decimal year
 * Returned:
 *   *decDeg         declination (degrees east of true north, -180..180)
 *   *dipDeg         inclination (degrees, downward positive, -90..90)
 *   *totalIntensity total intensity (unit of the coefficient file, usually nT)
 *   *gridVarDeg     grid variation (degrees; -180..180 when lonDeg is, see
 *                   note 4) where |latDeg| >= 55, otherwise NO_GRID_VARIATION
 *   result          EVAL_OK, EVAL_OUT_OF_SPAN or EVAL_NO_MODEL
 *
 * Notes:
 *  1. BoussaInit must have returned LOAD_OK once; before that the result is
 *     EVAL_NO_MODEL and the four outputs are quiet NaN.
 *  2. The four outputs are always written (pointers not tested for NULL), in the
 *     order total intensity, declination, inclination, grid variation.
 *  3. EVAL_OUT_OF_SPAN: the time is before the epoch or more than 5 years after
 *     it. The test is made only on the first evaluation after a load and on one
 *     that follows an evaluation at a negative time; otherwise EVAL_OK.
 *  4. Grid variation is declination minus longitude in the north, declination
 *     plus longitude in the south, brought once into -180..180: from a
 *     longitude beyond -180..180 it may stay outside.
 *  5. The geocentric position, the longitude tables, the Legendre values and the
 *     time-adjusted coefficients are cached: a call whose altitude and latitude
 *     (or longitude, or time) equal the previous call's skips that work. Inputs
 *     compare as floats do, so +0 equals -0 and NaN never matches. On one core
 *     of an AMD EPYC an evaluation takes about 0.48 us when every input
 *     changes, 0.40 us when only the longitude changes, 0.33 us when only the
 *     time changes and 0.30 us when nothing does (bench/README.md).
 *  6. NaN or infinite inputs give NaN outputs where they are undefined, always
 *     the quiet NaN 0x7fc00000; the next call with ordinary inputs is exact.
 *  7. Method: the spherical-harmonic expansion of the geomagnetic potential
 *     to degree and order 12 (Schmidt quasi-normalised, reference radius
 *     6371.2 km) at geodetic positions on WGS 84. Results reproduce the binary32
 *     arithmetic to the last bit. Against a binary64 evaluation of the same
 *     model (IGRF-14, 0 to 10 km) they differ by at most 0.1 nT in intensity,
 *     1e-4 degrees in inclination and 1e-4 degrees in declination within 60
 *     degrees of latitude; declination up to 0.025 degrees near the magnetic
 *     poles, where the horizontal field is small; and within half a degree of
 *     a geographic pole up to 3.2 nT, 0.003 degrees in inclination and 0.035
 *     degrees in declination, where the sine of the colatitude is small.
 */
BOUSSA_API int BOUSSA_CALL Boussa(float altKm, float latDeg, float lonDeg, float timeYears,
                                  float *decDeg, float *dipDeg, float *totalIntensity,
                                  float *gridVarDeg);

#ifdef __cplusplus
}
#endif

#endif /* BOUSSA_H */
