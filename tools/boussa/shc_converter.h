// Turning a spherical-harmonic model in SHC form (one column of Gauss
// coefficients per epoch) into a coefficient file the library reads.
#ifndef BOUSSA_CLI_SHC_CONVERTER_H
#define BOUSSA_CLI_SHC_CONVERTER_H

#include <boussa.h>

#include <array>
#include <iosfwd>
#include <string>

namespace boussa_cli {

// Highest degree the library sums; higher degrees of a model are dropped.
inline constexpr int kMaxDegree = BOUSSA_MAX_DEGREE;

// One epoch of a model with the rates of change towards the next epoch.
struct EpochModel {
  double epoch;       // the chosen epoch
  double next_epoch;  // the epoch the rates are taken towards
  int max_degree;     // highest degree kept, at most kMaxDegree
  int decimals;       // most digits after the point among the numbers used
  // Indexed [n][m]: g(n, m), h(n, m) (zero for m = 0) and their yearly rates.
  using Table = std::array<std::array<double, kMaxDegree + 1>, kMaxDegree + 1>;
  Table g{}, h{}, g_rate{}, h_rate{};
};

// read_shc_epoch - read one epoch of an SHC model.
//
// Given:   in      the SHC text: lines starting with '#' (comments), a line
//                  "min_degree max_degree epoch_count ...", a line of the epochs
//                  in increasing order, then one line "n m value..." per
//                  coefficient, m < 0 standing for h of order |m|
//          source  name of the input, for messages
//          epoch   the epoch wanted; it must be in the file and not be its last
// Returned: the coefficients of degrees 1..min(max_degree, kMaxDegree) at that epoch,
//           with rates (next column - this column) / (next epoch - this epoch)
// Notes:   throws ToolError naming the line for any malformed line, a
//          coefficient missing or given twice, or an epoch not in the file.
EpochModel read_shc_epoch(std::istream &in, const std::string &source, double epoch);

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
