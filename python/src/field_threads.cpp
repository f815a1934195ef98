#include "field_threads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <thread>
#include <vector>

namespace boussa_python {

namespace {

// How many pieces of consecutive points each thread takes, on average, and
// the fewest points a piece. The threads take the pieces in turn as each
// finishes one, so a thread slowed by other work on the machine takes fewer
// and holds the others up little; a piece is long enough that taking it costs
// nothing beside evaluating it.
constexpr std::size_t kPiecesAThread = 8;
constexpr std::size_t kFewestPointsAPiece = 2048;

// The first point of piece `piece` of `pieces` over `count` points: the first
// count % pieces pieces have one point more than the others.
std::size_t piece_start(std::size_t count, std::size_t pieces, std::size_t piece) {
  return count / pieces * piece + std::min(piece, count % pieces);
}

// Calls work(piece, thread) for piece = 0 .. pieces - 1, in `threads`
// threads (thread 0 the calling one) that take the pieces in turn; returns
// when all are done, and then rethrows the exception of the lowest piece
// that threw.
template <typename Work>
void in_threads(std::size_t threads, std::size_t pieces, const Work &work) {
  std::vector<std::exception_ptr> failures(pieces);
  std::atomic<std::size_t> next{0};
  const auto take_pieces = [&](std::size_t thread) {
    for (std::size_t piece = next++; piece < pieces; piece = next++) {
      try {
        work(piece, thread);
      } catch (...) {
        failures[piece] = std::current_exception();
      }
    }
  };
  {
    std::vector<std::jthread> others;  // joined when the block ends, or a thread fails to start
    others.reserve(threads - 1);
    for (std::size_t thread = 1; thread < threads; ++thread) {
      others.emplace_back(take_pieces, thread);
    }
    take_pieces(0);
  }
  for (const std::exception_ptr &failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

// The warnings of the points of one piece followed by those of the next.
void add_warnings(PointWarnings &all, const PointWarnings &next) {
  if (all.heights == 0) all.height = next.height;
  all.heights += next.heights;
  if (all.times == 0) all.time = next.time;
  all.times += next.times;
}

}  // namespace

PointWarnings field_in_threads(const FieldInputs &inputs, const ElementPlaces &places, bool guards,
                               std::size_t threads, PythonModel &model,
                               const FieldOutputs &outputs) {
  const std::size_t count = inputs.count;
  threads = std::max<std::size_t>(1, std::min(threads, count));
  const std::size_t pieces =
      threads == 1 ? 1
                   : std::max(threads, std::min(threads * kPiecesAThread,
                                                count / kFewestPointsAPiece));
  const auto piece_inputs = [&](std::size_t piece) {
    return inputs.part(piece_start(count, pieces, piece), piece_start(count, pieces, piece + 1));
  };
  const boussa_cli::ModelSpan span = model.model().span();
  std::vector<PointWarnings> found(pieces);
  in_threads(threads, pieces, [&](std::size_t piece, std::size_t) {
    found[piece] = check_points(piece_inputs(piece), piece_start(count, pieces, piece), places,
                                span, guards, false);
  });
  model.with_models([&](boussa_cli::ModelSet &own) {
    // Thread 0's models are the object's own (or the call's copy), each
    // other thread's a copy it makes itself when it takes its first piece.
    std::vector<std::optional<boussa_cli::ModelSet>> copies(threads);
    in_threads(threads, pieces, [&](std::size_t piece, std::size_t thread) {
      if (thread > 0 && !copies[thread]) copies[thread].emplace(model.model());
      boussa_cli::ModelSet &models = thread == 0 ? own : *copies[thread];
      evaluate_points(piece_inputs(piece), models,
                      outputs.part(piece_start(count, pieces, piece)));
    });
  });
  PointWarnings all;
  for (const PointWarnings &piece : found) add_warnings(all, piece);
  return all;
}

}  // namespace boussa_python
