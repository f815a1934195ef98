#include "run/worker_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <exception>
#include <utility>

#include "text/tool_error.h"

namespace boussa_cli {

namespace {

// Every message between the processes is a length in this form, then as many bytes.
using FrameLength = std::uint64_t;
// Requests a worker holds at most: one it works on, one waiting, so that it
// need not wait for the next.
constexpr std::size_t kQueueDepth = 2;
// Bytes a connection holds each way: a worker's result (a chunk's rows, some
// hundreds of kilobytes) goes in one write, and the worker goes on to its
// next request without waiting for this process to take it in.
constexpr int kSocketBuffer = 1 << 21;

// Reads exactly `size` bytes; false at an end of input before the first byte.
bool read_exactly(int descriptor, char *data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = read(descriptor, data + done, size - done);
    if (got > 0) {
      done += static_cast<std::size_t>(got);
    } else if (got == 0 && done == 0) {
      return false;
    } else if (got == 0 || errno != EINTR) {
      throw ToolError("a worker process lost its connection to the batch");
    }
  }
  return true;
}

// Writes a frame: the length of body, then body, in one system call where it fits.
void write_frame(int descriptor, std::string_view body) {
  const FrameLength length = body.size();
  iovec parts[2] = {{const_cast<FrameLength *>(&length), sizeof length},
                    {const_cast<char *>(body.data()), body.size()}};
  std::size_t first = 0;  // the first part not yet written whole
  while (first < 2) {
    const ssize_t put = writev(descriptor, parts + first, static_cast<int>(2 - first));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw ToolError("a worker process lost its connection to the batch");
    auto done = static_cast<std::size_t>(put);
    for (; first < 2 && done >= parts[first].iov_len; ++first) done -= parts[first].iov_len;
    if (first < 2) {
      parts[first].iov_base = static_cast<char *>(parts[first].iov_base) + done;
      parts[first].iov_len -= done;
    }
  }
}

// The life of a worker process: a request in, its result out, until the
// parent closes the connection.
[[noreturn]] void serve(int socket, const WorkerPool::Task &task) {
  try {
    // Kept from request to request, with their memory.
    std::string request, result;
    FrameLength length = 0;
    while (read_exactly(socket, reinterpret_cast<char *>(&length), sizeof length)) {
      request.resize(length);
      if (length > 0 && !read_exactly(socket, request.data(), request.size())) {
        throw ToolError("a worker process was sent half a request");
      }
      task(request, result);
      write_frame(socket, result);
    }
    _exit(EXIT_SUCCESS);
  } catch (const std::exception &error) {
    const std::string message = std::string("boussa: worker process: ") + error.what() + "\n";
    (void)!write(STDERR_FILENO, message.data(), message.size());
  }
  _exit(EXIT_FAILURE);
}

// Standard input and output belong to the parent; a worker holding them open
// would keep a reader of the output waiting after the parent has gone.
void detach_standard_streams() {
  const int null_device = open("/dev/null", O_RDWR);
  if (null_device < 0) _exit(EXIT_FAILURE);
  dup2(null_device, STDIN_FILENO);
  dup2(null_device, STDOUT_FILENO);
  if (null_device > STDERR_FILENO) close(null_device);
}

std::string describe_end(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    return "killed by signal " + std::to_string(WTERMSIG(status)) + ", " +
           strsignal(WTERMSIG(status));
  }
  return "status " + std::to_string(status);
}

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

unsigned available_cores() {
#ifdef __linux__
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&allowed));
  }
#endif
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

WorkerPool::WorkerPool(unsigned worker_count, Task task) : task_(std::move(task)) {
  workers_.resize(worker_count < 1 ? 1 : worker_count);
  try {
    for (std::size_t i = 0; i < workers_.size(); ++i) start_worker(i);
  } catch (...) {
    end_workers(true);
    throw;
  }
}

WorkerPool::~WorkerPool() {
  end_workers(true);
}

void WorkerPool::start_worker(std::size_t index) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
    throw ToolError(std::string("cannot start a worker process: ") + std::strerror(errno));
  }
  for (const int end : ends) {  // a smaller buffer only makes more round trips
    (void)setsockopt(end, SOL_SOCKET, SO_SNDBUF, &kSocketBuffer, sizeof kSocketBuffer);
    (void)setsockopt(end, SOL_SOCKET, SO_RCVBUF, &kSocketBuffer, sizeof kSocketBuffer);
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    const int error = errno;
    close(ends[0]);
    close(ends[1]);
    throw ToolError(std::string("cannot start a worker process: ") + std::strerror(error));
  }
  if (pid == 0) {
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    if (getppid() != parent) _exit(EXIT_FAILURE);  // the parent went before the line above
    close(ends[0]);
    for (std::size_t i = 0; i < index; ++i) close(workers_[i].socket);
    detach_standard_streams();
    serve(ends[1], task_);
  }
  close(ends[1]);
  workers_[index].pid = pid;
  workers_[index].socket = ends[0];
}

bool WorkerPool::has_room() const {
  // Room beyond what the workers hold, for results kept back behind an older one.
  return pending() < workers_.size() * (kQueueDepth + 2);
}

std::size_t WorkerPool::pending() const {
  return submitted_ - taken_;
}

void WorkerPool::submit(std::string_view request) {
  const FrameLength length = request.size();
  std::string frame(reinterpret_cast<const char *>(&length), sizeof length);
  frame += request;
  waiting_.push_back(std::move(frame));
  results_.emplace_back();
  done_.push_back(false);
  lost_.emplace_back();
  ++submitted_;
  assign();
}

void WorkerPool::assign() {
  while (!waiting_.empty()) {
    Worker *idlest = nullptr;
    for (Worker &worker : workers_) {
      if (worker.socket < 0 || worker.assigned.size() >= kQueueDepth) continue;
      if (idlest == nullptr || worker.assigned.size() < idlest->assigned.size()) idlest = &worker;
    }
    if (idlest == nullptr) return;
    idlest->assigned.push_back(submitted_ - waiting_.size());
    idlest->outgoing.push_back(std::move(waiting_.front()));
    waiting_.pop_front();
    send_some(*idlest);
  }
}

std::string &WorkerPool::next_result(std::string &result) {
  while (!done_.front()) {
    if (!lost_.front().empty()) {
      throw ToolError("a worker process ended before its work was done (" + lost_.front() + ")");
    }
    if (std::none_of(workers_.begin(), workers_.end(),
                     [](const Worker &worker) { return worker.socket >= 0; })) {
      throw ToolError("every worker process has ended");
    }
    exchange();
    assign();
  }
  spare_.push_back(std::move(result));
  result = std::move(results_.front());
  results_.pop_front();
  done_.pop_front();
  lost_.pop_front();
  ++taken_;
  return result;
}

void WorkerPool::exchange() {
  std::vector<pollfd> waits;
  std::vector<Worker *> waiting;
  for (Worker &worker : workers_) {
    if (worker.socket < 0) continue;
    const short events = static_cast<short>((worker.outgoing.empty() ? 0 : POLLOUT) |
                                            (worker.assigned.empty() ? 0 : POLLIN));
    if (events == 0) continue;
    waits.push_back({worker.socket, events, 0});
    waiting.push_back(&worker);
  }
  if (poll(waits.data(), waits.size(), -1) < 0) {
    if (errno == EINTR) return;
    throw ToolError(std::string("waiting for the worker processes: ") + std::strerror(errno));
  }
  for (std::size_t i = 0; i < waits.size(); ++i) {
    if (waits[i].revents & (POLLIN | POLLHUP | POLLERR)) receive_some(*waiting[i]);
    if (waiting[i]->socket >= 0 && (waits[i].revents & (POLLOUT | POLLERR))) {
      send_some(*waiting[i]);
    }
  }
}

void WorkerPool::send_some(Worker &worker) {
  while (!worker.outgoing.empty()) {
    const std::string &frame = worker.outgoing.front();
    const ssize_t put = send(worker.socket, frame.data() + worker.sent, frame.size() - worker.sent,
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (put < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      if (errno == EINTR) continue;
      note_lost(worker);
      return;
    }
    worker.sent += static_cast<std::size_t>(put);
    if (worker.sent == frame.size()) {
      worker.outgoing.pop_front();
      worker.sent = 0;
    }
  }
}

void WorkerPool::receive_some(Worker &worker) {
  // What has come, up to the end of the result under way: its length, then
  // its bytes, straight where they are kept.
  for (;;) {
    const bool length_known = worker.length_received == sizeof worker.length;
    char *const into = length_known
                           ? worker.incoming.data() + worker.received
                           : reinterpret_cast<char *>(&worker.length) + worker.length_received;
    const std::size_t wanted =
        length_known ? worker.length - worker.received : sizeof worker.length - worker.length_received;
    const ssize_t got = recv(worker.socket, into, wanted, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (got <= 0 || worker.assigned.empty()) {
      note_lost(worker);
      return;
    }
    const auto size = static_cast<std::size_t>(got);
    if (length_known) {
      worker.received += size;
    } else if ((worker.length_received += size) == sizeof worker.length) {
      if (!spare_.empty()) {
        worker.incoming = std::move(spare_.back());
        spare_.pop_back();
      }
      worker.incoming.resize(worker.length);
    }
    if (worker.length_received == sizeof worker.length && worker.received == worker.length) {
      take_in(worker);
    }
  }
}

void WorkerPool::take_in(Worker &worker) {
  const std::size_t slot = worker.assigned.front() - taken_;
  worker.assigned.pop_front();
  results_[slot] = std::move(worker.incoming);
  done_[slot] = true;
  worker.incoming = {};
  worker.length = 0;
  worker.length_received = 0;
  worker.received = 0;
}

void WorkerPool::note_lost(Worker &worker) {
  close(worker.socket);
  worker.socket = -1;
  const std::string how = describe_end(wait_for(worker.pid));
  worker.pid = -1;
  for (const std::size_t request : worker.assigned) lost_[request - taken_] = how;
  worker.assigned.clear();
  worker.outgoing.clear();
}

void WorkerPool::finish() {
  const std::string failure = end_workers(false);
  if (!failure.empty()) throw ToolError(failure);
}

std::string WorkerPool::end_workers(bool kill_them) noexcept {
  std::string failure;
  for (Worker &worker : workers_) {
    if (worker.pid > 0 && kill_them) kill(worker.pid, SIGKILL);
    if (worker.socket >= 0) close(worker.socket);  // a waiting worker reads its end
    worker.socket = -1;
  }
  for (Worker &worker : workers_) {
    if (worker.pid <= 0) continue;
    const int status = wait_for(worker.pid);
    worker.pid = -1;
    if (!kill_them && !(WIFEXITED(status) && WEXITSTATUS(status) == EXIT_SUCCESS) &&
        failure.empty()) {
      failure = "a worker process failed (" + describe_end(status) + ")";
    }
  }
  return failure;
}

}  // namespace boussa_cli
