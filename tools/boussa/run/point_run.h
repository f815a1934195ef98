// The points of a grid or a series, run through the model in chunks, here or
// in worker processes.
#ifndef BOUSSA_CLI_RUN_POINT_RUN_H
#define BOUSSA_CLI_RUN_POINT_RUN_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "model/model_set.h"
#include "output/output_target.h"
#include "query/query_checks.h"
#include "rows/row_writer.h"

namespace boussa_cli {

// The texts of one point of a grid or a series.
struct PointTexts {
  std::string lat, lon, time;
};

// What every point of a run shares, and how messages name its inputs.
struct PointInputs {
  QueryInput height;           // the height of every point
  bool alt_has_unit;           // whether it is --alt (with a unit)
  std::string_view time_name;  // how messages name the time ("--date", "time")
  bool time_is_date;           // whether the time's text is a date form
  bool geocentric = false;     // the latitudes are geocentric and the height a radius (km)
};

// Writes the points of a grid or a series, each a query whose inputs are the
// numbers of the point, as the other commands would read them: the columns
// lat,lon,alt_km,year, or for geocentric points lat_gc,lon,r_km,year.
class PointRun {
 public:
  // Given: models   the model; with jobs above 1 every coefficient set is made
  //                 here, before workers are forked
  //        guards   whether the validity guards refuse points
  //        jobs     worker processes (1: none)
  //        output   where the rows go
  //        format, rates, frame  how rows are written
  //        inputs   what every point shares
  PointRun(ModelSet &models, bool guards, unsigned jobs, OutputTarget &output, RowFormat format,
           bool rates, Frame frame, const PointInputs &inputs);

  const ModelSpan &span() const { return options_.span; }

  // run - write points 0 .. points - 1, in rows of row_length (see
  // chunk_points), the texts of point i being point_at(i), and commit the
  // output unless the run stopped at the first point the checks refuse.
  RunSummary run(std::uint64_t points, std::uint64_t row_length,
                 const std::function<const PointTexts &(std::uint64_t)> &point_at);

 private:
  bool add(RowWriter &writer, std::uint64_t number, const PointTexts &point);
  QueryInputs inputs_of(std::string_view lat, std::string_view lon, std::string_view time) const;

  ModelSet &models_;
  bool guards_;
  unsigned jobs_;
  OutputTarget &output_;
  RunOptions options_;
  PointInputs inputs_;
  std::string input_, value_;  // a point's input fields or members, and one value
};

}  // namespace boussa_cli

#endif
