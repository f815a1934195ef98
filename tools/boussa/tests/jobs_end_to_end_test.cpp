// Runs the built boussa executable with --jobs as a user would: the same
// bytes as one process, from a file or a pipe, and no worker left behind by a
// broken pipe or an interrupt.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status;  // exit status, or -1 when ended by a signal
  int signal;  // the signal that ended it, or 0
  std::string out;
  std::string err;
};

using boussa::test::readFile;

// Starts `command` (through the shell) in a process group of its own, with
// the given descriptors as its standard streams.
pid_t start(const std::string &command, int in, int out, int err) {
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  setpgid(pid, pid);
  return pid;
}

ToolRun finish(pid_t pid, const fs::path &out, const fs::path &err) {
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, WIFSIGNALED(status) ? WTERMSIG(status) : 0,
          readFile(out), readFile(err)};
}

// Processes still running in a process group (zombies no one has collected
// count as ended).
std::vector<pid_t> running_in_group(pid_t group) {
  std::vector<pid_t> found;
  for (const auto &entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string state;
    pid_t parent = 0, process_group = 0;
    fields >> state >> parent >> process_group;
    if (process_group == group && state != "Z") found.push_back(std::stoi(name));
  }
  return found;
}

// Waits up to five seconds for every process of the group to end.
bool group_ends(pid_t group) {
  for (int tries = 0; tries < 500; ++tries) {
    if (running_in_group(group).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::vector<pid_t> children_of(pid_t pid) {
  std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> children;
  for (pid_t child; list >> child;) children.push_back(child);
  return children;
}

// The tool's worker processes, once `count` of them have started (waiting up
// to five seconds), or those there are by then.
std::vector<pid_t> workers_started(pid_t pid, std::size_t count) {
  std::vector<pid_t> workers;
  for (int tries = 0; tries < 500 && workers.size() < count; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    workers = children_of(pid);
  }
  return workers;
}

class Jobs : public ::testing::Test {
 protected:
  // Runs `boussa ARGS` in the test's directory on the bundled model, standard
  // input from `input` (a file), through a shell command line `before` it.
  ToolRun run(const std::string &args, const std::string &input = "/dev/null",
              const std::string &before = "") const {
    const std::string command = "cd '" + dir_.string() + "' && " + before + "env BOUSSA_DATA='" +
                                BOUSSA_CLI_BUNDLED_MODEL_DIR + "' '" + BOUSSA_CLI_EXECUTABLE +
                                "' " + args;
    const int in = open(input.c_str(), O_RDONLY | O_CLOEXEC);
    const int out =
        open((dir_ / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err =
        open((dir_ / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = start(command, in, out, err);
    close(in);
    close(out);
    close(err);
    return finish(pid, dir_ / "out.txt", dir_ / "err.txt");
  }

  // Writes `rows` rows of places and times that change on every row, with a
  // bad row and a row outside the model's span now and then, late ones too.
  void write_input(const std::string &name, int rows) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out << "id,lat,lon,alt_km,year\n";
    std::uint64_t state = 12345;
    const auto next = [&state](double range) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      return static_cast<double>(state >> 11) / 9007199254740992.0 * range;
    };
    for (int i = 0; i < rows; ++i) {
      out << i << ',' << next(180) - 90 << ',' << next(720) - 360 << ',' << next(50) << ','
          << (i % 9973 == 9972 ? 2031.5 : 2025 + next(5)) << '\n';
      if (i % 7919 == 7918) out << "bad" << i << ",91,0,0,2026\n";
    }
  }

  const boussa::test::TempDirectory temp_;
  const fs::path &dir_ = temp_.path();
};

TEST_F(Jobs, WriteTheBytesOfOneProcessFromAFileOrAPipe) {
  write_input("in.csv", 60000);
  const ToolRun serial = run("batch --skip-bad in.csv");
  ASSERT_EQ(serial.status, 0) << serial.err;
  ASSERT_NE(serial.err.find("7 skipped, 6 outside"), std::string::npos) << serial.err;
  for (const char *args : {"batch --skip-bad --jobs 3 in.csv", "batch --skip-bad -j 0 in.csv",
                           "batch --skip-bad --jobs 2 -"}) {
    const ToolRun parallel = run(args, (dir_ / "in.csv").string(), "cat in.csv | ");
    EXPECT_EQ(parallel.status, 0) << args << ": " << parallel.err;
    EXPECT_TRUE(parallel.out == serial.out) << args;
    EXPECT_EQ(parallel.err, serial.err) << args;
  }

  // Stopping at the first bad row, the rows before it written.
  const ToolRun stopped = run("batch in.csv");
  ASSERT_EQ(stopped.status, 1);
  ASSERT_NE(stopped.err.find("line 7921: lat: '91'"), std::string::npos) << stopped.err;
  const ToolRun parallel_stopped = run("batch --jobs 4 in.csv");
  EXPECT_EQ(parallel_stopped.status, 1);
  EXPECT_TRUE(parallel_stopped.out == stopped.out);
  EXPECT_EQ(parallel_stopped.err, stopped.err);
}

TEST_F(Jobs, GridsAndSeriesWriteTheBytesOfOneProcess) {
  const std::optional<fs::path> igrf14 = boussa::test::referenceDataFile("IGRF14.shc");
  const std::string shc = igrf14 ? " --model '" + igrf14->string() + "'" : "";
  struct Case {
    std::string args;
    int status;
    const char *message;  // in the messages of every run
  };
  const std::vector<Case> cases = {
      // Several chunks of whole parallels, the last one short.
      {"grid --lat -90:90:1 --lon -180:180:1 --year 2026", 0, ""},
      {"grid --lat 90S:90N:1 --lon -180:180:1 --year 2031 --rates --format jsonl", 0,
       "point 1: time 2031.0000 is outside"},
      // A parallel longer than a chunk, cut into pieces.
      {"grid --lat -1:1:1 --lon 0:359.99:0.01 --date 2027-03-01 --alt-km 900 --rates", 0,
       "warning: point 1: altitude 900 km is outside"},
      // Refused far into the grid: the parallels before it are written.
      {"grid --lat -89:95:1 --lon -180:180:1 --year 2026 --format jsonl", 1,
       "point 64981: --lat: '91' is not between -90 and 90"},
      {"series --lat 45 --lon -75 --from 2020 --to 2032 --step 0.0005", 0,
       "point 1: time 2020.0000 is outside"},
      {"series --lat 45 --lon -75 --from 2060 --to 2090 --step 0.001 --rates --format jsonl", 1,
       "point 20002: time: '2080.001' is more than 50 years outside"},
  };
  std::vector<Case> with_shc = cases;
  if (igrf14) {
    with_shc.push_back({"grid --lat -90:90:2 --lon -180:180:2 --year 1987.5 --rates" + shc, 0, ""});
    with_shc.push_back(
        {"series --lat 10S --lon 20 --from 1900 --to 2030 --step 0.005 --rates --format jsonl" +
             shc,
         0, ""});
  }
  for (const Case &c : with_shc) {
    const ToolRun serial = run(c.args);
    ASSERT_EQ(serial.status, c.status) << c.args << ": " << serial.err;
    EXPECT_NE(serial.err.find(c.message), std::string::npos) << c.args << ": " << serial.err;
    EXPECT_GT(std::count(serial.out.begin(), serial.out.end(), '\n'), 8192) << c.args;
    for (const char *jobs : {" --jobs 1", " --jobs 2", " -j 5"}) {
      const ToolRun parallel = run(c.args + jobs);
      EXPECT_EQ(parallel.status, serial.status) << c.args << jobs << ": " << parallel.err;
      EXPECT_TRUE(parallel.out == serial.out) << c.args << jobs;
      EXPECT_EQ(parallel.err, serial.err) << c.args << jobs;
    }
  }
}

TEST_F(Jobs, ABrokenPipeEndsEveryWorker) {
  write_input("in.csv", 200000);
  int output[2];
  ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
  const int in = open((dir_ / "in.csv").c_str(), O_RDONLY | O_CLOEXEC);
  const int err = open((dir_ / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t pid = start("exec env BOUSSA_DATA='" + std::string(BOUSSA_CLI_BUNDLED_MODEL_DIR) +
                              "' '" + BOUSSA_CLI_EXECUTABLE + "' batch --skip-bad -j 4 -",
                          in, output[1], err);
  close(in);
  close(err);
  close(output[1]);
  ASSERT_EQ(workers_started(pid, 4).size(), 4u);  // else no worker is there to end
  char first[100];
  ASSERT_GT(read(output[0], first, sizeof first), 0);
  close(output[0]);  // the reader goes, as `| head` does
  const ToolRun result = finish(pid, "/dev/null", dir_ / "err.txt");
  EXPECT_TRUE(result.signal == SIGPIPE || result.status == 1) << result.err;
  EXPECT_TRUE(group_ends(pid));
}

TEST_F(Jobs, AnInterruptEndsEveryWorker) {
  // To the tool alone (kill -INT), or to its whole group (Ctrl-C in a terminal).
  for (const bool whole_group : {false, true}) {
    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    const int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = start("exec env BOUSSA_DATA='" + std::string(BOUSSA_CLI_BUNDLED_MODEL_DIR) +
                                "' '" + BOUSSA_CLI_EXECUTABLE + "' batch -j 3 -",
                            input[0], out, out);
    close(input[0]);
    close(out);
    // A header and some rows, then the input stays open: the tool waits on it.
    const std::string rows = "lat,lon,alt_km,year\n1,2,3,2026\n4,5,6,2027\n";
    ASSERT_EQ(write(input[1], rows.data(), rows.size()), static_cast<ssize_t>(rows.size()));
    ASSERT_EQ(workers_started(pid, 3).size(), 3u);
    kill(whole_group ? -pid : pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    close(input[1]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << whole_group;
    EXPECT_TRUE(group_ends(pid)) << whole_group;
  }
}

TEST_F(Jobs, AnInterruptLeavesWholeRowsOnStandardOutput) {
  // A signal that ended the tool during a long write to its file cut the
  // write at a page, in the middle of a row, in about one run in three.
  const fs::path output = dir_ / "grid.csv";
  for (const char *jobs : {"1", "3"}) {
    for (int round = 0; round < 8; ++round) {
      fs::remove(output);
      const int none = open("/dev/null", O_RDWR | O_CLOEXEC);
      const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      const pid_t pid = start("exec env BOUSSA_DATA='" + std::string(BOUSSA_CLI_BUNDLED_MODEL_DIR) +
                                  "' '" + BOUSSA_CLI_EXECUTABLE +
                                  "' grid --lat -89:89:0.05 --lon -180:180:0.05 -j " + jobs,
                              none, out, none);
      close(none);
      close(out);
      // Stopped at a different place each round, once some megabytes are out.
      const std::uintmax_t enough = (3u + 3u * round) << 20;
      const auto size_so_far = [&output] {
        std::error_code missing;
        const std::uintmax_t size = fs::file_size(output, missing);
        return missing ? 0 : size;
      };
      for (int tries = 0; tries < 1000 && size_so_far() < enough; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      kill(-pid, SIGINT);
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << jobs << ' ' << round;
      const std::string written = readFile(output);
      ASSERT_GE(written.size(), enough) << jobs << ' ' << round;
      EXPECT_EQ(written.back(), '\n') << jobs << ' ' << round << ": " << written.size();
      EXPECT_TRUE(group_ends(pid));
    }
  }
}

TEST_F(Jobs, AStoppedRunKeepsTheOutputFileAsItWasAndNoTemporary) {
  // The rows go to a temporary file beside the output, renamed over it only
  // when the run succeeds: a signal (whichever), at any point, leaves the old
  // file and nothing else in its directory.
  const fs::path output = dir_ / "grid.csv";
  int round = 0;
  for (const char *jobs : {"1", "3"}) {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
      std::ofstream(output, std::ios::binary) << "the previous results\n";
      const int none = open("/dev/null", O_RDWR | O_CLOEXEC);
      const pid_t pid = start("exec env BOUSSA_DATA='" + std::string(BOUSSA_CLI_BUNDLED_MODEL_DIR) +
                                  "' '" + BOUSSA_CLI_EXECUTABLE +
                                  "' grid --lat -89:89:0.05 --lon -180:180:0.05 -j " + jobs +
                                  " -o '" + output.string() + "'",
                              none, none, none);
      close(none);
      // Once some rows are in the temporary file, at a different point each round.
      const std::uintmax_t enough = (1u + 2u * static_cast<unsigned>(round++)) << 20;
      const auto temporary_size = [this] {
        std::uintmax_t size = 0;
        for (const fs::directory_entry &entry : fs::directory_iterator(dir_)) {
          if (entry.path().filename().string().starts_with(".grid.csv.")) {
            std::error_code gone;
            size = std::max(size, fs::file_size(entry.path(), gone));
          }
        }
        return size;
      };
      for (int tries = 0; tries < 1000 && temporary_size() < enough; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_GE(temporary_size(), enough) << jobs << ' ' << signal_number;
      kill(-pid, signal_number);
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
          << jobs << ' ' << signal_number;
      EXPECT_TRUE(group_ends(pid));
      EXPECT_EQ(readFile(output), "the previous results\n") << jobs << ' ' << signal_number;
      std::vector<std::string> left;
      for (const fs::directory_entry &entry : fs::directory_iterator(dir_)) {
        left.push_back(entry.path().filename().string());
      }
      EXPECT_EQ(left, std::vector<std::string>{"grid.csv"}) << jobs << ' ' << signal_number;
    }
  }
}

TEST_F(Jobs, NothingIsLeftInTheTemporaryDirectoryWhateverEndsTheRun) {
  // Each interval of an SHC model was written to a directory of its own there,
  // left behind by a closed pipe or a signal (26 of them with four workers).
  const fs::path temporary = dir_ / "tmp";
  fs::create_directory(temporary);
  const std::string command = "exec env TMPDIR='" + temporary.string() + "' '" +
                              BOUSSA_CLI_EXECUTABLE + "' series --lat 45 --lon 10 --from 2015 " +
                              "--to 2025 --step 1e-5 -j 4 --model '" + BOUSSA_CLI_FIXTURES +
                              "/small.shc'";
  for (const int ending : {0, SIGPIPE, SIGINT, SIGTERM, SIGHUP}) {
    int output[2];
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    const int none = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t pid = start(command, none, output[1], none);
    close(none);
    close(output[1]);
    ASSERT_EQ(workers_started(pid, 4).size(), 4u) << ending;
    char first[4096];
    ASSERT_GT(read(output[0], first, sizeof first), 0) << ending;
    if (ending == SIGPIPE) {
      close(output[0]);  // the reader goes, as `| head` does
    } else {
      if (ending != 0) kill(-pid, ending);
      while (read(output[0], first, sizeof first) > 0) {
      }
      close(output[0]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(group_ends(pid)) << ending;
    EXPECT_TRUE(fs::is_empty(temporary)) << ending;
  }
}

TEST_F(Jobs, MustBeAWholeNumber) {
  for (const char *jobs : {"x", "-1", "257", "''", "1.5", "4x"}) {
    const ToolRun result = run(std::string("batch --jobs=") + jobs + " -");
    EXPECT_EQ(result.status, 1) << jobs;
    EXPECT_NE(result.err.find("--jobs: "), std::string::npos) << jobs << ": " << result.err;
    EXPECT_NE(result.err.find("is not a whole number from 0 to 256"), std::string::npos)
        << jobs << ": " << result.err;
  }
}

}  // namespace
