// Turning a spherical-harmonic model in SHC form (one column of Gauss
// coefficients per epoch) into a coefficient file the library reads.
#ifndef BOUSSA_FRONTEND_MODEL_SHC_CONVERTER_H
#define BOUSSA_FRONTEND_MODEL_SHC_CONVERTER_H

#include <boussa.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/harmonic_model.h"

namespace boussa_cli {

// Highest degree the library sums; higher degrees of a model are dropped.
inline constexpr int kMaxDegree = BOUSSA_MAX_DEGREE;

// One epoch of a model with the rates of change towards the next epoch.
struct EpochModel {
  double epoch;       // the chosen epoch
  double next_epoch;  // the epoch the rates are taken towards
  int max_degree;     // highest degree kept, at most kMaxDegree
  int model_degree;   // highest degree with a term in the model over the interval,
                      // degrees past kMaxDegree (dropped) included
  int decimals;       // most digits after the point among the numbers used
  // Indexed [n][m]: g(n, m), h(n, m) (zero for m = 0) and their yearly rates.
  using Table = std::array<std::array<double, kMaxDegree + 1>, kMaxDegree + 1>;
  Table g{}, h{}, g_rate{}, h_rate{};
};

// Every epoch of an SHC model, the field taken as linear in time between them.
struct ShcModel {
  std::vector<double> epochs;  // increasing
  int max_degree;              // the model's highest degree, all of it kept
  std::vector<int> degrees;    // per epoch: highest degree with a coefficient other than 0
  std::vector<int> decimals;   // per epoch: most digits after the point of degrees 1..kMaxDegree
  // Per epoch, g(n, m) and h(n, m) of degrees 0..max_degree at
  // coefficient_index(n, m); zero for degree 0, and h for m = 0.
  std::vector<std::vector<double>> g, h;
};

// read_shc_model - read a whole SHC model.
//
// Given:   in      the SHC text: lines starting with '#' (comments), a line
//                  "min_degree max_degree epoch_count [spline_order ...]", a
//                  line of the epochs in increasing order, then one line
//                  "n m value..." per coefficient, m < 0 standing for h of
//                  order |m|
//          source  name of the input, for messages
// Returned: the coefficients of every degree at every epoch
// Notes:   throws ToolError naming the line for any malformed line, a
//          coefficient missing (of degrees 1 to the header's max_degree) or
//          given twice, or a spline order other than 2 (only piecewise-linear
//          models are read; a header without the fourth number is taken as
//          linear). A line of degree 0 is checked and left out.
ShcModel read_shc_model(std::istream &in, const std::string &source);

// is_shc_text - whether a model file is in SHC form rather than the library's.
//
// Given:   in  the start of the file
// Returned: true when its first line that is neither blank nor a comment ('#')
//           begins with three whole numbers (an SHC header), false for a
//           coefficient file (whose first line begins with its epoch and name)
// Notes:   reads from `in`; the caller opens the file afresh to read it.
bool is_shc_text(std::istream &in);

// find_interval - the interval of epochs that a time falls in.
//
// Given:   model  with at least two epochs
//          year   decimal year
// Returned: k such that epochs[k] <= year < epochs[k + 1]; the last interval
//           is closed at its end, and a time before the first or after the last
//           epoch takes the nearest interval (NaN takes the last).
std::size_t find_interval(const ShcModel &model, double year);

// interval_harmonic_model - one interval of the model, every degree, for the
// binary64 synthesis.
//
// Given:   model     from read_shc_model
//          interval  k, below epochs.size() - 1
// Returned: the coefficients at epochs[k], with rates (column k + 1 - column k)
//           / (epochs[k + 1] - epochs[k]), and the epoch epochs[k]; its degree
//           is the higher of the two columns' degrees (ShcModel::degrees), since
//           the terms of either are in the model over the interval
HarmonicModel interval_harmonic_model(const ShcModel &model, std::size_t interval);

// interval_model - the coefficients of one interval as a single epoch, to
// degree kMaxDegree: interval_harmonic_model's, for a coefficient file.
//
// Given:   model     from read_shc_model
//          interval  k, below epochs.size() - 1
// Returned: degrees 1..min(max_degree, kMaxDegree) at epochs[k] with their
//           rates, the epochs of the interval and the decimals of both; its
//           model_degree is interval_harmonic_model's degree
EpochModel interval_model(const ShcModel &model, std::size_t interval);

// read_shc_epoch - read one epoch of an SHC model (see read_shc_model).
//
// Given:   epoch   the epoch wanted; it must be in the file and not be its last
// Returned: interval_model of the interval that begins at that epoch
// Notes:   throws ToolError also for an epoch not in the file.
EpochModel read_shc_epoch(std::istream &in, const std::string &source, double epoch);

// header_model_name - the name a converted model's header gives it when none
// is chosen.
//
// Given:   file  the model's file; empty for a pipe or device, whose name
//                (/dev/fd/63) says nothing of the model
// Returned: the file's name without its extension, cut to 24 characters,
//           blanks made '_', so that it is one word and the header stays within
//           the piece the library reads; "SHC" when that leaves nothing.
std::string header_model_name(const std::filesystem::path &file);

// write_coefficient_file - write a model in the library's layout.
//
// Given:   model  from read_shc_epoch
//          name   one word naming the model, for the header line
// Returned: out receives the header "epoch name ...", one line "n m g h g' h'"
//           per (n, m) of degrees 1..max_degree, and two lines of nines
// Notes:   throws ToolError when the name is not one word or a line would be
//          longer than the library reads in one piece (BOUSSA_PIECE_LENGTH
//          characters with its line feed).
void write_coefficient_file(std::ostream &out, const EpochModel &model, const std::string &name);

}  // namespace boussa_cli

#endif
