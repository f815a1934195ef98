#include "run/worker_pool.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "text/tool_error.h"

namespace boussa_cli {
namespace {

// A request "index delay_ms size" gives `size` bytes that depend on the index,
// after the pid of the process that made them.
void patterned_reply(std::string_view request, std::string &reply) {
  std::istringstream in{std::string(request)};
  int index = 0, delay_ms = 0;
  std::size_t size = 0;
  in >> index >> delay_ms >> size;
  std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
  reply = std::to_string(getpid()) + ":";
  for (std::size_t i = 0; i < size; ++i) reply += static_cast<char>('a' + (index + i) % 26);
}

std::string expected_pattern(int index, std::size_t size) {
  std::string pattern;
  for (std::size_t i = 0; i < size; ++i) pattern += static_cast<char>('a' + (index + i) % 26);
  return pattern;
}

bool has_children() {
  return waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD;
}

// Gone, or a zombie no one has collected yet.
bool process_has_ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const auto close = line.rfind(')');
  return close != std::string::npos && line.compare(close + 2, 1, "Z") == 0;
}

TEST(WorkerPool, GivesResultsInSubmissionOrderWhateverFinishesFirst) {
  // Early requests take longest, so later ones are done first; some results
  // are empty and one is far larger than a socket's buffer.
  const std::size_t sizes[] = {0, 10, 20'000'000, 1, 0, 70'000, 5, 200'000, 2, 9, 0, 123'456};
  for (const unsigned workers : {1u, 3u}) {
    WorkerPool pool(workers, patterned_reply);
    std::vector<std::string> results;
    // One string for every result, as a caller that keeps its memory holds it.
    std::string result = "what the string held before";
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
      if (!pool.has_room()) results.push_back(pool.next_result(result));
      pool.submit(std::to_string(i) + " " + std::to_string(30 - 2 * i) + " " +
                  std::to_string(sizes[i]));
    }
    while (pool.pending() > 0) results.push_back(pool.next_result(result));
    pool.finish();
    ASSERT_EQ(results.size(), std::size(sizes));

    std::set<std::string> pids;
    for (std::size_t i = 0; i < results.size(); ++i) {
      const auto colon = results[i].find(':');
      const std::string pid = results[i].substr(0, colon);
      EXPECT_EQ(results[i].substr(colon + 1), expected_pattern(static_cast<int>(i), sizes[i]))
          << "request " << i << " with " << workers << " workers";
      EXPECT_NE(pid, std::to_string(getpid())) << "request " << i << " ran in the parent";
      pids.insert(pid);
    }
    EXPECT_EQ(pids.size(), workers);  // every worker had work
    EXPECT_FALSE(has_children());
  }
}

TEST(WorkerPool, SaysSoWhenAWorkerEndsBeforeItsResult) {
  struct Case {
    const char *request;
    const char *reason;
  };
  const Case cases[] = {
      {"signal", "killed by signal 9"},
      {"throw", "exit status 1"},
      {"exit", "exit status 0"},
  };
  for (const Case &c : cases) {
    WorkerPool pool(2, [](std::string_view request, std::string &result) {
      if (request == "signal") raise(SIGKILL);
      if (request == "throw") throw ToolError("cannot go on");
      if (request == "exit") _exit(0);
      result = request;
    });
    pool.submit("fine");
    pool.submit(c.request);
    std::string result;
    EXPECT_EQ(pool.next_result(result), "fine");
    try {
      pool.next_result(result);
      ADD_FAILURE() << c.request << ": no error";
    } catch (const ToolError &error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos)
          << c.request << ": " << error.what();
    }
  }
  EXPECT_FALSE(has_children());
}

TEST(WorkerPool, GoingAwayEndsBusyWorkersAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  {
    WorkerPool pool(3, [](std::string_view, std::string &) { sleep(60); });
    for (int i = 0; i < 6; ++i) pool.submit("work");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_FALSE(has_children());
}

TEST(WorkerPool, WorkersLeaveStandardOutputAloneAndEndWithTheirParent) {
  int output[2], pids[2];
  ASSERT_EQ(pipe(output), 0);
  ASSERT_EQ(pipe(pids), 0);
  const pid_t parent = fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    // A parent whose standard output is the pipe: it starts busy workers,
    // tells their pids, lets go of its own output and waits to be killed.
    dup2(output[1], STDOUT_FILENO);
    close(output[0]);
    close(output[1]);
    close(pids[0]);
    WorkerPool pool(2, [](std::string_view, std::string &) { sleep(60); });
    pool.submit("work");
    pool.submit("work");
    // The workers are its only children.
    std::ifstream children("/proc/self/task/" + std::to_string(getpid()) + "/children");
    const std::string list = std::string{std::istreambuf_iterator<char>(children), {}} + "\n";
    (void)!write(pids[1], list.data(), list.size());
    close(pids[1]);
    close(STDOUT_FILENO);
    sleep(60);
    _exit(0);
  }
  close(output[1]);
  close(pids[1]);
  std::string listed;
  char buffer[256];
  // Up to the end of the line: the workers hold this pipe too.
  while (listed.find('\n') == std::string::npos) {
    const ssize_t got = read(pids[0], buffer, sizeof buffer);
    if (got <= 0) break;
    listed.append(buffer, static_cast<std::size_t>(got));
  }
  close(pids[0]);
  std::vector<pid_t> workers;
  std::istringstream in(listed);
  for (pid_t pid; in >> pid;) workers.push_back(pid);
  ASSERT_EQ(workers.size(), 2u) << listed;

  // The parent and its workers still run, yet the output has reached its end.
  pollfd reader{output[0], POLLIN, 0};
  ASSERT_EQ(poll(&reader, 1, 5000), 1) << "a worker holds the parent's standard output";
  EXPECT_EQ(read(output[0], buffer, sizeof buffer), 0);
  close(output[0]);

  kill(parent, SIGKILL);
  waitpid(parent, nullptr, 0);
  for (const pid_t worker : workers) {
    bool ended = false;
    for (int tries = 0; tries < 500 && !ended; ++tries) {
      ended = process_has_ended(worker);
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ended) << "worker " << worker << " outlived its parent";
  }
}

}  // namespace
}  // namespace boussa_cli
