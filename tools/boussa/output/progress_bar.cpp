/*
 * Redraws one terminal line in place at a limited rate: update() asks the clock whether a redraw
 * is due, draw() builds the line after a carriage return, and clear() wipes it, with shown_
 * recording whether there is anything to wipe.
 */
#include "output/progress_bar.h"

#include <algorithm>
#include <string>

namespace boussa_cli {

namespace {

constexpr auto kQuietStart = std::chrono::seconds(2);
constexpr auto kRedrawEvery = std::chrono::milliseconds(250);
constexpr int kBarWidth = 30;

}  // namespace

ProgressBar::ProgressBar(std::FILE *stream, std::uintmax_t total_bytes)
    : stream_(stream), total_bytes_(total_bytes), next_draw_(Clock::now() + kQuietStart) {}

void ProgressBar::update(std::uintmax_t bytes_done, std::uintmax_t rows_done) {
  if (stream_ == nullptr) return;
  const auto now = Clock::now();
  if (now < next_draw_) return;
  next_draw_ = now + kRedrawEvery;
  draw(bytes_done, rows_done);
}

void ProgressBar::draw(std::uintmax_t bytes_done, std::uintmax_t rows_done) {
  std::string line = "\r";
  if (total_bytes_ > 0) {
    // Held at 1 so that the count of dots, kBarWidth - filled, can't go negative. For 50 bytes of
    // 200 this gives 7 marks, 23 dots and 25%.
    const double fraction =
        std::min(1.0, static_cast<double>(bytes_done) / static_cast<double>(total_bytes_));
    const int filled = static_cast<int>(fraction * kBarWidth);
    line += '[';
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    line += "] " + std::to_string(static_cast<int>(fraction * 100.0)) + "%  ";
  }
  line += std::to_string(rows_done) + " rows";
  std::fputs(line.c_str(), stream_);
  std::fflush(stream_);
  shown_ = true;
}

void ProgressBar::clear() {
  // A null stream never gets shown_ set, so this also keeps fputs away from it.
  if (!shown_) return;
  std::fputs("\r\033[K", stream_);
  std::fflush(stream_);
  shown_ = false;
}

}  // namespace boussa_cli
