#include "field_threads.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace boussa_python {

namespace {

// The first point of run `run` of `runs` over `count` points: the first
// count % runs runs have one point more than the others.
std::size_t run_start(std::size_t count, std::size_t runs, std::size_t run) {
  return count / runs * run + std::min(run, count % runs);
}

// Calls work(run) for run = 0 .. runs - 1, run 0 in the calling thread and
// every other in a thread of its own; returns when all have returned, and
// then rethrows the exception of the lowest run that threw.
template <typename Work>
void in_threads(std::size_t runs, const Work &work) {
  std::vector<std::exception_ptr> failures(runs);
  const auto run_one = [&work, &failures](std::size_t run) {
    try {
      work(run);
    } catch (...) {
      failures[run] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> threads;  // joined when the block ends, or a thread fails to start
    threads.reserve(runs - 1);
    for (std::size_t run = 1; run < runs; ++run) threads.emplace_back(run_one, run);
    run_one(0);
  }
  for (const std::exception_ptr &failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

// The warnings of the points of one run followed by those of the next.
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
  const std::size_t runs = std::max<std::size_t>(1, std::min(threads, count));
  const auto run_inputs = [&](std::size_t run) {
    const std::size_t begin = run_start(count, runs, run);
    return inputs.part(begin, run_start(count, runs, run + 1));
  };
  const boussa_cli::ModelSpan span = model.model().span();
  std::vector<PointWarnings> found(runs);
  in_threads(runs, [&](std::size_t run) {
    found[run] = check_points(run_inputs(run), run_start(count, runs, run), places, span, guards);
  });
  model.with_models([&](boussa_cli::ModelSet &own) {
    in_threads(runs, [&](std::size_t run) {
      const FieldOutputs run_outputs = outputs.part(run_start(count, runs, run));
      if (run == 0) {
        evaluate_points(run_inputs(run), own, run_outputs);
        return;
      }
      boussa_cli::ModelSet copy = model.model();
      evaluate_points(run_inputs(run), copy, run_outputs);
    });
  });
  PointWarnings all;
  for (const PointWarnings &run : found) add_warnings(all, run);
  return all;
}

}  // namespace boussa_python
