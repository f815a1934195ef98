// A progress bar on stderr for long batch runs.
#ifndef BOUSSA_CLI_OUTPUT_PROGRESS_BAR_H
#define BOUSSA_CLI_OUTPUT_PROGRESS_BAR_H

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace boussa_cli {

class ProgressBar {
 public:
  // Given: stream       where to draw (stderr), or null for no bar at all
  //        total_bytes  size of the input, 0 when not known (a pipe): then only
  //                     the count of rows is shown
  // Notes: nothing is drawn during the first two seconds, so short runs stay quiet.
  ProgressBar(std::FILE *stream, std::uintmax_t total_bytes);

  // update - note how far the run has come; redraws a few times a second.
  // It reads the clock: call it for a chunk of rows, not for each.
  void update(std::uintmax_t bytes_done, std::uintmax_t rows_done);

  // clear - erase the bar (before another message, and at the end).
  void clear();

 private:
  using Clock = std::chrono::steady_clock;
  void draw(std::uintmax_t bytes_done, std::uintmax_t rows_done);

  std::FILE *stream_;
  std::uintmax_t total_bytes_;
  Clock::time_point next_draw_;
  bool shown_ = false;
};

}  // namespace boussa_cli

#endif
