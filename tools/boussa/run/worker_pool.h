// Worker processes that turn requests into results, handed back in the order
// the requests were submitted. Each worker is a fork with the model as
// loaded, and one that fails or is killed loses only its own requests.
#ifndef BOUSSA_CLI_RUN_WORKER_POOL_H
#define BOUSSA_CLI_RUN_WORKER_POOL_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace boussa_cli {

// The most worker processes --jobs may start.
inline constexpr unsigned kMaxJobs = 256;

// available_cores - the processors this process may run on (at least 1).
unsigned available_cores();

// Example:
//
//     WorkerPool pool(4, [](std::string_view request, std::string &result) {
//       result = work_on(request);
//     });
//     std::string result;
//     while (more_input()) {
//       if (!pool.has_room()) use(pool.next_result(result));
//       pool.submit(next_request());
//     }
//     while (pool.pending() > 0) use(pool.next_result(result));
//     pool.finish();
class WorkerPool {
 public:
  // The work of one request: its result written into `result`, in place of
  // what it holds (the worker's result before, whose memory it may reuse).
  // It runs in a worker process, so what it changes (its copy of the model
  // included) stays in that process.
  using Task = std::function<void(std::string_view request, std::string &result)>;

  // Given:   worker_count  processes to start (at least 1)
  //          task          run by every worker on each request it is given
  // Notes:   each worker is a fork of this process as it is now: a model
  //          loaded before is loaded in every worker. A request goes to the
  //          worker that holds fewest, so a worker slowed by other work on
  //          the machine holds up no other. Workers read nothing from standard input and
  //          write nothing to standard output. They end when the pool goes,
  //          and when this process ends in any way (a signal included).
  //          Throws ToolError when a process cannot be started.
  WorkerPool(unsigned worker_count, Task task);

  // Ends every worker still running, at once, and waits for it.
  ~WorkerPool();

  WorkerPool(const WorkerPool &) = delete;
  WorkerPool &operator=(const WorkerPool &) = delete;

  // has_room - whether submit may be called before the next result is taken.
  bool has_room() const;

  // submit - hand over a request (has_room() must be true); does not wait.
  void submit(std::string_view request);

  // pending - requests submitted whose results have not been taken.
  std::size_t pending() const;

  // next_result - the result of the oldest request whose result has not been
  // taken (pending() must be above 0), in place of what `result` holds (kept
  // for the memory of a result to come). Waits for it, meanwhile sending the
  // other workers their requests and taking in their results.
  // Returned: result
  // Notes: throws ToolError when the worker that has it ended before giving
  //        it; the results of other requests before it are given first.
  std::string &next_result(std::string &result);

  // finish - after the last result: let the workers end and wait for them.
  // Notes: throws ToolError when one did not end normally.
  void finish();

 private:
  struct Worker {
    pid_t pid = -1;                    // -1 once waited for
    int socket = -1;                   // this process's end; -1 once closed
    std::deque<std::string> outgoing;  // framed requests, the first partly sent
    std::size_t sent = 0;              // bytes of outgoing.front() already sent
    // The result coming in: its length (once length_received reaches its
    // size), then its bytes received straight into `incoming`.
    std::uint64_t length = 0;
    std::size_t length_received = 0;
    std::string incoming;
    std::size_t received = 0;          // bytes of incoming received
    std::deque<std::size_t> assigned;  // numbers of the requests it has, oldest first
  };

  void start_worker(std::size_t index);
  // Hands waiting requests to the workers that hold fewest, up to kQueueDepth.
  void assign();
  // One round of waiting: sends what a worker can take, receives what has come.
  void exchange();
  void send_some(Worker &worker);
  void receive_some(Worker &worker);
  // Hands a worker's whole result to its request and makes room for the next.
  void take_in(Worker &worker);
  // Closes the connection to a worker that has ended, waits for it, and
  // notes its requests as lost.
  void note_lost(Worker &worker);
  // Ends the workers (at once when kill_them, else as they finish) and waits
  // for them; returns what went wrong, if anything.
  std::string end_workers(bool kill_them) noexcept;

  Task task_;
  std::vector<Worker> workers_;
  std::deque<std::string> waiting_;  // framed requests not yet assigned, in order
  // Results by request number, from taken_ on: whole ones, and for requests
  // whose worker ended, how it ended.
  std::deque<std::string> results_;
  std::deque<bool> done_;
  std::deque<std::string> lost_;
  std::vector<std::string> spare_;  // results taken, kept for their memory
  std::size_t submitted_ = 0;
  std::size_t taken_ = 0;
};

}  // namespace boussa_cli

#endif
