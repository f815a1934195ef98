// boussa/model.h - the library's C++ interface: a model as a value.
//
// A boussa::Model holds one loaded coefficient file and the caches of its
// evaluations, as BoussaInit and Boussa (boussa.h) do in the library's one
// static record, but each Model has its own: a program may hold several
// models at once, load them from files it names or from text it already has,
// and never touch the environment (BOUSSA_DATA plays no part here).
//
// A Model is evaluated by the same code as Boussa: for the same coefficient
// file and the same sequence of evaluations its results equal Boussa's bit
// for bit, result codes included.
//
// Threads: a Model is read and rewritten by every evaluation, so one Model
// must not be used by two threads at once (the caller serialises them);
// separate Models, copies included, may be used by separate threads freely.
//
// Example (C++17):
//
//     #include <boussa/model.h>
//     #include <cstdio>
//
//     int main() {
//         std::optional<boussa::Model> model = boussa::Model::fromFile("wmm.dat");
//         if (!model) return 1;
//         float dec, dip, total, grid;
//         model->evaluate(0.0f, 45.3f, -75.7f, 2026.5f, &dec, &dip, &total, &grid);
//         std::printf("D %.2f  I %.2f  F %.0f nT\n", dec, dip, total);
//     }
//
// Link with boussa::core (find_package(boussa)), the static library.
#ifndef BOUSSA_MODEL_H
#define BOUSSA_MODEL_H

#include <boussa.h>

#include <memory>
#include <optional>
#include <string_view>

namespace boussa {

struct ModelState;

class Model {
 public:
  // fromText - load a model from a coefficient file's text held in memory.
  //
  // Given:
  //   text      the bytes of a coefficient file (NUL bytes included)
  // Returned:
  //   result    the model, or nullopt when the text ends before its
  //             terminator line
  //
  // Notes:
  //  1. The text is read exactly as BoussaInit reads its file (boussa.h,
  //     BoussaInit note 2): pieces of at most 79 characters, a carriage
  //     return before a line feed dropped, a piece's text ending at its first
  //     NUL byte, the same records kept and skipped, the same numbers.
  //  2. The epoch is the header's number; when the header has none it is 0,
  //     as for BoussaInit's first load in a process (a later BoussaInit would
  //     hand back the epoch its record kept from the load before).
  //  3. The text is taken as a POSIX system's text stream gives a file. On
  //     Windows the C runtime's text mode changes a file's bytes before the
  //     library reads them (a Ctrl-Z byte ends the file; of "\r\r\n" only the
  //     line feed is left), so there fromFile and BoussaInit may read a file
  //     otherwise than fromText reads the same bytes.
  static std::optional<Model> fromText(std::string_view text);

  // fromFile - load a model from a coefficient file.
  //
  // Given:
  //   path      the file's name (not tested for NULL)
  // Returned:
  //   result    the model, or nullopt when the file does not open or ends
  //             before its terminator line
  //
  // Notes:
  //  1. The file is opened as BoussaInit opens its own (in text mode) and read
  //     as fromText reads text; the path is taken as given.
  static std::optional<Model> fromFile(const char *path);

  // Copies are deep: a copy has its own coefficients and caches, so it
  // evaluates exactly as the original would have from that point on. Moves
  // are cheap; a moved-from Model may only be assigned to or destroyed.
  Model(const Model &other);
  Model &operator=(const Model &other);
  Model(Model &&other) noexcept;
  Model &operator=(Model &&other) noexcept;
  ~Model();

  // epoch - the model epoch in decimal years, as BoussaInit hands it back
  // through epochOut for the same file (fromText note 2 for a header without
  // a number).
  float epoch() const;

  // evaluate - the main field at one place and time.
  //
  // Given and returned: as Boussa's (boussa.h): altitude (km above WGS 84),
  // geodetic latitude and longitude (degrees), time (decimal year); the
  // declination, inclination, total intensity and grid variation written
  // through the four pointers (not tested for NULL); result EVAL_OK or
  // EVAL_OUT_OF_SPAN.
  //
  // Notes:
  //  1. The same bits and result codes as Boussa for the same model and the
  //     same sequence of evaluations since the load: this Model's caches and
  //     out-of-span test (Boussa notes 3 and 5) work as the static record's do.
  //  2. Rewrites this Model's caches: not to be called from two threads at once
  //     on one Model.
  int evaluate(float altKm, float latDeg, float lonDeg, float timeYears, float *decDeg,
               float *dipDeg, float *totalIntensity, float *gridVarDeg);

 private:
  explicit Model(std::unique_ptr<ModelState> loaded);

  std::unique_ptr<ModelState> state;
};

}  // namespace boussa

#endif
