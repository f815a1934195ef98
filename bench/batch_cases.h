// The batch command end to end on the points of a scenario, beside the
// library's own rate on the same points: the parts its time goes to, and the
// batch in worker processes against one process.
#ifndef BOUSSA_BENCH_BATCH_CASES_H
#define BOUSSA_BENCH_BATCH_CASES_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "scenarios.h"

namespace boussa::bench {

// registerBatchCases - the batch's cases, named "batch/...", over a CSV of the
// scenario's points (each the shortest text of its float, so the batch reads
// back the library case's very numbers), the model loaded.
std::vector<benchmark::internal::Benchmark *> registerBatchCases(const Scenario &scenario,
                                                                 float epoch);

// printBatchTable - ns per row of each case and of the library case named,
// the batch's share of the library's rate, and the speed-up of the jobs.
//
// Given: best  the fastest time per iteration (ns) of every case, by name
void printBatchTable(const std::map<std::string, double> &best, const std::string &libraryCase);

}  // namespace boussa::bench

#endif
