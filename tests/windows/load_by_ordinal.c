/*
 * load_by_ordinal - a Windows host's view of boussa.dll.
 *
 * Given:
 *   argv[1]  path of boussa.dll
 * Returned:
 *   exit status 0 when every check passes, 1 otherwise (each failure printed)
 *
 * Loads the DLL at run time, as a host that has no import library would, and
 * binds each entry point twice: by name and by ordinal (1 BoussaInit,
 * 2 Boussa). Both routes must reach the same functions. A small model is
 * written to a fresh temporary folder; the name route loads it through
 * BOUSSA_DATA, the ordinal route through the current directory and in a
 * German locale (decimal comma), as a host may have set, and the same point
 * evaluated through each route must give the same bits.
 */
#include <boussa.h>
#include <locale.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

typedef int(BOUSSA_CALL *BoussaInitFn)(float *epochOut);
typedef int(BOUSSA_CALL *BoussaFn)(float altKm, float latDeg, float lonDeg, float timeYears,
                                   float *decDeg, float *dipDeg, float *totalIntensity,
                                   float *gridVarDeg);

/* A dipole with a small tilt and one quadrupole term, epoch 2025.0 (nT, nT/yr). */
static const char *const kModel =
    "    2025.0            TEST-DIPOLE      11/13/2024\n"
    "  1  0  -29350.0       0.0       12.0        0.0\n"
    "  1  1   -1410.0    4545.0        9.7      -21.5\n"
    "  2  0   -2556.0       0.0      -11.6        0.0\n"
    "999999999999999999999999999999999999999999999999\n"
    "999999999999999999999999999999999999999999999999\n";

static int failures = 0;

static void check(int ok, const char *what) {
  if (!ok) {
    printf("FAILED: %s\n", what);
    failures++;
  }
}

/* Whether two floats have the same bits (NaN included). */
static int same_bits(float a, float b) {
  uint32_t bits_a, bits_b;
  memcpy(&bits_a, &a, sizeof bits_a);
  memcpy(&bits_b, &b, sizeof bits_b);
  return bits_a == bits_b;
}

/* The four outputs of one evaluation and its result code. */
struct Evaluation {
  int result;
  float dec, dip, total, grid;
};

/* Loads the model through init and evaluates one point through eval. */
static int load_and_evaluate(BoussaInitFn init, BoussaFn eval, struct Evaluation *out) {
  float epoch = -1.0f;
  if (init(&epoch) != LOAD_OK) {
    return 0;
  }
  check(epoch == 2025.0f, "epoch read from the header line");
  out->result = eval(0.5f, 45.3f, -75.7f, 2026.5f, &out->dec, &out->dip, &out->total, &out->grid);
  return 1;
}

/* Writes the model to dir\wmm.dat; returns 0 on failure. */
static int write_model(const char *dir) {
  char path[MAX_PATH];
  FILE *file;
  snprintf(path, sizeof path, "%s\\wmm.dat", dir);
  file = fopen(path, "w"); /* text mode: lines end in CR LF, as a Windows editor writes them */
  if (file == NULL) {
    return 0;
  }
  fputs(kModel, file);
  return fclose(file) == 0;
}

int main(int argc, char **argv) {
  HMODULE dll;
  BoussaInitFn init_by_name, init_by_ordinal;
  BoussaFn eval_by_name, eval_by_ordinal;
  char temp[MAX_PATH], dir[MAX_PATH], env[MAX_PATH + 16];
  struct Evaluation by_name, by_ordinal;

  if (argc != 2) {
    printf("usage: load_by_ordinal path\\to\\boussa.dll\n");
    return 1;
  }
  dll = LoadLibraryA(argv[1]);
  if (dll == NULL) {
    printf("FAILED: LoadLibrary(%s), error %lu\n", argv[1], (unsigned long)GetLastError());
    return 1;
  }
  init_by_name = (BoussaInitFn)(void (*)(void))GetProcAddress(dll, "BoussaInit");
  eval_by_name = (BoussaFn)(void (*)(void))GetProcAddress(dll, "Boussa");
  init_by_ordinal = (BoussaInitFn)(void (*)(void))GetProcAddress(dll, MAKEINTRESOURCEA(1));
  eval_by_ordinal = (BoussaFn)(void (*)(void))GetProcAddress(dll, MAKEINTRESOURCEA(2));
  check(init_by_name != NULL, "BoussaInit found by name");
  check(eval_by_name != NULL, "Boussa found by name");
  check(init_by_ordinal != NULL, "ordinal 1 found");
  check(eval_by_ordinal != NULL, "ordinal 2 found");
  check(GetProcAddress(dll, MAKEINTRESOURCEA(3)) == NULL, "no ordinal 3");
  if (failures) {
    return 1;
  }
  check(init_by_ordinal == init_by_name, "ordinal 1 is BoussaInit");
  check(eval_by_ordinal == eval_by_name, "ordinal 2 is Boussa");

  if (GetTempPathA(sizeof temp, temp) == 0) {
    return 1;
  }
  snprintf(dir, sizeof dir, "%sboussa-ordinal-%lu", temp, (unsigned long)GetCurrentProcessId());
  if (!CreateDirectoryA(dir, NULL) || !write_model(dir)) {
    printf("FAILED: could not write %s\\wmm.dat\n", dir);
    return 1;
  }

  snprintf(env, sizeof env, "BOUSSA_DATA=%s", dir);
  _putenv(env);
  check(load_and_evaluate(init_by_name, eval_by_name, &by_name), "load through BOUSSA_DATA");

  _putenv("BOUSSA_DATA="); /* removes the variable: the file is now .\wmm.dat */
  SetCurrentDirectoryA(dir);
  /* The file's numbers are read the same whatever the host's locale. */
  if (setlocale(LC_ALL, "German_Germany.1252") == NULL) {
    printf("note: no German locale here; the second load runs in the C locale\n");
  }
  check(load_and_evaluate(init_by_ordinal, eval_by_ordinal, &by_ordinal),
        "load through the current directory");
  setlocale(LC_ALL, "C");

  check(by_name.result == EVAL_OK, "time within the span");
  check(by_name.total > 25000.0f && by_name.total < 60000.0f, "plausible total intensity");
  check(fabsf(by_name.dec) < 30.0f && by_name.dip > 30.0f, "plausible declination and dip");
  check(by_name.grid == NO_GRID_VARIATION, "no grid variation south of 55 degrees");
  check(by_ordinal.result == by_name.result, "same result code by both routes");
  check(same_bits(by_ordinal.dec, by_name.dec) && same_bits(by_ordinal.dip, by_name.dip) &&
            same_bits(by_ordinal.total, by_name.total) && same_bits(by_ordinal.grid, by_name.grid),
        "same bits by both routes, in either locale");
  printf("D %a  I %a  F %a  G %a\n", by_name.dec, by_name.dip, by_name.total, by_name.grid);

  SetCurrentDirectoryA(temp);
  {
    char file[MAX_PATH + 16];
    snprintf(file, sizeof file, "%s\\wmm.dat", dir);
    DeleteFileA(file);
    RemoveDirectoryA(dir);
  }
  FreeLibrary(dll);
  return failures ? 1 : 0;
}
