// field_at_place.cpp - load a coefficient file through the C++ interface and
// print the main field at one place and time, as a program that uses the
// installed library would.
//
// Usage: field_at_place MODEL-FILE LATITUDE LONGITUDE ALTITUDE-KM DECIMAL-YEAR
//
// Prints the declination and inclination in degrees and the total intensity
// in the model's unit. The model is the file named, whatever the environment
// holds; the installed one is <prefix>/share/boussa/wmm.dat. Build it with
// CMake (CMakeLists.txt here: find_package(boussa), boussa::core).
//
// Exits 1 when the model cannot be loaded, 2 on a wrong number of arguments.
#include <boussa/model.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

int main(int argc, char **argv) {
  if (argc != 6) {
    std::fputs("usage: field_at_place MODEL-FILE LATITUDE LONGITUDE ALTITUDE-KM DECIMAL-YEAR\n",
               stderr);
    return 2;
  }
  std::optional<boussa::Model> model = boussa::Model::fromFile(argv[1]);
  if (!model) {
    std::fprintf(stderr,
                 "field_at_place: cannot load the model %s: it does not open or ends before its "
                 "9999 line\n",
                 argv[1]);
    return 1;
  }
  const float latDeg = std::strtof(argv[2], nullptr);
  const float lonDeg = std::strtof(argv[3], nullptr);
  const float altKm = std::strtof(argv[4], nullptr);
  const float year = std::strtof(argv[5], nullptr);
  float dec, dip, total, grid;
  model->evaluate(altKm, latDeg, lonDeg, year, &dec, &dip, &total, &grid);
  std::printf("%.3f %.3f %.1f\n", dec, dip, total);
  return 0;
}
