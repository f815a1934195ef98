// Hostile environments and coefficient files, through the public entry points:
// whatever BOUSSA_DATA and the file hold, a load returns a result code, reads
// no more than one piece of a line at a time, and a refused load leaves the
// model loaded before exactly as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>  // the C++ runtime has set NOMINMAX
#endif

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "boussa.h"
#include "test_support.h"

namespace {

using boussa::test::evaluate;
using boussa::test::Evaluation;
using boussa::test::loadModelText;
using boussa::test::sameBits;
using boussa::test::TempDirectory;

const std::string kHeader = "2020.0 HOSTILE\n";
const std::string kRecordsBefore = "1 0 -29000 0 10 0\n1 1 -1500 4600 7 -25\n";
const std::string kRecordsAfter = "2 2 1600 -700 4 -20\n3 1 -3000 -80 -1 20\n";
const std::string kTerminator = "999999999999999999999999999999999999999999999999\n";

// A value far beyond any path, as long as the environment holds: Windows
// keeps at most 32767 characters in a variable, terminator included.
#ifdef _WIN32
constexpr std::size_t kLongestEnvironmentValue = 32766;
#else
constexpr std::size_t kLongestEnvironmentValue = 100000;
#endif

// The outputs at a few places and times, far enough apart that every
// coefficient of the models here shows in them.
std::vector<Evaluation> outputsAtProbes() {
  return {evaluate(0.0f, 45.3f, -75.7f, 2022.5f), evaluate(300.0f, -62.0f, 120.0f, 2021.25f),
          evaluate(0.0f, 80.0f, 10.0f, 2024.0f), evaluate(10.0f, 1.0f, -170.0f, 2020.5f)};
}

bool sameOutputs(const std::vector<Evaluation> &a, const std::vector<Evaluation> &b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!sameBits(a[i], b[i])) return false;
  }
  return a.size() == b.size();
}

// The outputs of the model that text holds, which must load.
std::vector<Evaluation> outputsOfModel(const std::string &text) {
  float epoch = 0.0f;
  EXPECT_EQ(loadModelText(text, &epoch), LOAD_OK);
  EXPECT_EQ(epoch, 2020.0f);
  return outputsAtProbes();
}

// Loads a model, then BOUSSA_DATA = dataDirectory: the load must be refused
// with the caller's epoch and the model's outputs as they were.
void expectRefused(const std::string &dataDirectory) {
  const std::vector<Evaluation> before =
      outputsOfModel(kHeader + kRecordsBefore + kRecordsAfter + kTerminator);
  boussa::test::setDataDirectory(dataDirectory);
  float epoch = 123.0f;
  EXPECT_EQ(BoussaInit(&epoch), LOAD_NO_FILE);
  EXPECT_EQ(epoch, 123.0f);
  EXPECT_TRUE(sameOutputs(before, outputsAtProbes()));
}

TEST(HostileInputs, DataDirectoryOfThousandsOfBytesIsRefused) {
  // A real directory that holds a valid file, named by 4000 bytes: the system
  // would open it (under PATH_MAX), the 119-byte limit refuses it.
  const TempDirectory model;
  model.write("wmm.dat", kHeader + kRecordsBefore + kTerminator);
  std::string padded = model.path().string();
  while (padded.size() < 4000) padded += "/.";
  ASSERT_TRUE(std::filesystem::is_regular_file(padded + "/wmm.dat"));
  expectRefused(padded);
  expectRefused(std::string(kLongestEnvironmentValue, 'd'));
}

TEST(HostileInputs, UnreadableFileIsRefused) {
  const TempDirectory model;
  model.write("wmm.dat", kHeader + kRecordsBefore + kTerminator);
  const std::string file = (model.path() / "wmm.dat").string();
#ifdef _WIN32
  // Windows has no mode 000; a program that holds the file open and shares
  // nothing makes it unreadable to everyone else.
  const HANDLE held = CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  expectRefused(model.path().string());
  CloseHandle(held);
#else
  ASSERT_EQ(chmod(file.c_str(), 0), 0);
  if (access(file.c_str(), R_OK) == 0) {
    GTEST_SKIP() << "this process may read any file (root): mode 000 does not stop reading";
  }
  expectRefused(model.path().string());
#endif
}

TEST(HostileInputs, NulByteEndsTheTextOfItsLine) {
  using namespace std::string_literals;
  const std::string withNuls = kHeader +
                               "1 0 -29000 0 10 0 \0 1 1 1e4 1e4 1e2 1e2\n"s +  // after the numbers
                               "99\0009 is no terminator\n"s +  // among the first four characters
                               "\0 2 1 1e4 1e4 1e2 1e2\n"s +    // before everything
                               std::string(78, ' ') + "\0"s +   // the NUL counts toward the 79,
                               "2 2 1600 -700 4 -20\n"s +       // so this piece is a record
                               "9999\0 terminator\n"s + "3 1 1e4 1e4 1e2 1e2\n"s;
  const std::string clean = kHeader + "1 0 -29000 0 10 0\n2 2 1600 -700 4 -20\n" + kTerminator;
  EXPECT_TRUE(sameOutputs(outputsOfModel(withNuls), outputsOfModel(clean)));
}

TEST(HostileInputs, TenMegabyteLineIsReadPieceByPiece) {
  const std::string longLine = "2 1 100 200 3 4 " + std::string(10 << 20, 'x') + "\n";
  const std::string clean = kHeader + kRecordsBefore + "2 1 100 200 3 4\n" + kRecordsAfter;
  EXPECT_TRUE(
      sameOutputs(outputsOfModel(kHeader + kRecordsBefore + longLine + kRecordsAfter + kTerminator),
                  outputsOfModel(clean + kTerminator)));
}

// A model whose only record is g(1,1) = number, h(1,1) = 5 and rates 6 and 7.
std::string oneRecordModel(const std::string &number) {
  return kHeader + "1 1 " + number + " 5 6 7\n" + kTerminator;
}

TEST(HostileInputs, LongestNumbersAPieceHolds) {
  // g(1,1) carries a Schmidt factor of 1, so the outputs follow the value
  // read; an infinite g makes them NaN, a zero one leaves g(1,1) out.
  struct Case {
    std::string number;
    std::string equal;
  };
  const std::vector<Case> cases = {
      {"1e" + std::string(60, '9'), "1e39"},  // exponents beyond any integer: no wrap
      {"1e-" + std::string(60, '9'), "0"},
      {"0e" + std::string(60, '9'), "0"},
      {"." + std::string(60, '0') + "1e9999", "1e39"},
      {"0." + std::string(60, '0') + "1e65", "10000"},  // leading zeros
      {"1" + std::string(60, '0') + "e-56", "10000"},   // trailing zeros
  };
  for (const Case &c : cases) {
    ASSERT_LE(("1 1 " + c.number + " 5 6 7\n").size(), 79u) << c.number;
    EXPECT_TRUE(sameOutputs(outputsOfModel(oneRecordModel(c.number)),
                            outputsOfModel(oneRecordModel(c.equal))))
        << c.number;
  }
}

#ifndef _WIN32  // Windows keeps named pipes out of the file system's directories
// Streams text, then count copies of digit, then more text into a named pipe,
// so that no gigabyte ever lands on a disk. Whatever the reader does, the
// writer ends: a reader that stops early gives EPIPE, one that never opens
// the pipe is stood in for by drain().
class PipeWriter {
 public:
  PipeWriter(std::string path, std::string head, std::size_t count, char digit, std::string tail)
      : path_(std::move(path)),
        thread_([this, head = std::move(head), count, digit, tail = std::move(tail)] {
          const int fd = open(path_.c_str(), O_WRONLY);
          if (fd < 0) return;
          const std::string chunk(1 << 16, digit);
          bool ok = put(fd, head.data(), head.size());
          for (std::size_t left = count; ok && left > 0;) {
            const std::size_t size = std::min(left, chunk.size());
            ok = put(fd, chunk.data(), size);
            left -= size;
          }
          if (ok) put(fd, tail.data(), tail.size());
          close(fd);
        }) {}
  PipeWriter(const PipeWriter &) = delete;
  PipeWriter &operator=(const PipeWriter &) = delete;

  // Reads whatever the writer still has to send, then waits for it.
  void drain() {
    const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0) {
      fcntl(fd, F_SETFL, 0);
      std::vector<char> sink(1 << 16);
      while (read(fd, sink.data(), sink.size()) > 0) {
      }
      close(fd);
    }
    thread_.join();
  }

 private:
  static bool put(int fd, const char *data, std::size_t size) {
    while (size > 0) {
      const ssize_t written = write(fd, data, size);
      if (written <= 0) return false;
      data += written;
      size -= static_cast<std::size_t>(written);
    }
    return true;
  }

  std::string path_;
  std::thread thread_;
};
#endif

TEST(HostileInputs, BillionDigitNumberMakesNoRecord) {
  // The number stands where g should be. Its first piece holds n, m and the
  // start of g only, so it is short; the rest are pieces of digits or a short
  // end; the records after it read as usual.
#ifdef _WIN32
  GTEST_SKIP() << "no named pipe can stand in a directory as wmm.dat on Windows";
#else
  const TempDirectory model;
  const std::string fifo = (model.path() / "wmm.dat").string();
  if (mkfifo(fifo.c_str(), 0600) != 0) GTEST_SKIP() << "no named pipes here";
  const std::vector<Evaluation> expected =
      outputsOfModel(kHeader + kRecordsBefore + kRecordsAfter + kTerminator);

  void (*previous)(int) = std::signal(SIGPIPE, SIG_IGN);
  PipeWriter writer(fifo, kHeader + kRecordsBefore + "2 1 ", 1000000000, '1',
                    " 5 6 7\n" + kRecordsAfter + kTerminator);
  boussa::test::setDataDirectory(model.path().string());
  float epoch = 0.0f;
  const int result = BoussaInit(&epoch);
  writer.drain();
  std::signal(SIGPIPE, previous);
  ASSERT_EQ(result, LOAD_OK);
  EXPECT_EQ(epoch, 2020.0f);
  EXPECT_TRUE(sameOutputs(outputsAtProbes(), expected));
#endif
}

}  // namespace
