#include "output/output_target.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>
#include <vector>

#include "output/whole_writes.h"
#include "text/quoting.h"
#include "text/tool_error.h"

namespace boussa_cli {

namespace fs = std::filesystem;

namespace {

// The temporary file of the output in progress, for the signal handler: a
// plain buffer, since the handler may only make async-signal-safe calls. The
// handler removes it only in the process that made it, not in a forked
// worker that a signal ends.
char pending_temporary[PATH_MAX + 1];
volatile sig_atomic_t pending_owner = 0;

void remove_pending_and_end(int signal_number) {
  if (pending_owner != 0 && getpid() == static_cast<pid_t>(pending_owner)) {
    unlink(pending_temporary);
  }
  ::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void watch_pending(const fs::path &temporary) {
  const std::string name = temporary.string();
  if (name.size() > PATH_MAX) return;
  std::memcpy(pending_temporary, name.c_str(), name.size() + 1);
  pending_owner = getpid();
  for (const int signal_number : kEndingSignals) {
    struct sigaction action {};
    action.sa_handler = remove_pending_and_end;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
}

void forget_pending() {
  pending_owner = 0;
}

// The mode a new file gets: rw for all under the umask.
mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// The file a new output takes for `path`: where a symbolic link whose file
// is not there yet leads (through a chain of them), as opening it would
// create that file; else `path` itself. The kernel's 40 links bound the chain.
fs::path new_file_path(const fs::path &path) {
  fs::path file = path;
  std::error_code error;
  for (int link = 0; link < 40 && fs::is_symlink(file, error); ++link) {
    const fs::path target = fs::read_symlink(file, error);
    if (error) break;
    file = target.is_absolute() ? target : file.parent_path() / target;
  }
  return file;
}

// Why the output failed: the first whole write that failed says, or else
// the last try to write what is left.
int output_error(int last_try) {
  return whole_write_error() != 0 ? whole_write_error() : last_try;
}

}  // namespace

OutputTarget::OutputTarget(const std::string &option, const std::string &path,
                           std::initializer_list<fs::path> reads)
    : path_(path) {
  if (path_.empty()) throw ToolError(option + ": the value is empty");
  if (path_ == "-") return;
  for (const fs::path &input : reads) {
    std::error_code error;
    if (!input.empty() && fs::equivalent(input, path_, error)) {
      const std::string read_name = input == "/dev/stdin" ? "standard input" : quote_path(input.string());
      throw ToolError(option + " " + quote_path(path_) + " would overwrite " + read_name +
                      ", which the run reads; write the results elsewhere");
    }
  }
  struct stat status {};
  errno = 0;
  const bool exists = stat(path_.c_str(), &status) == 0;
  // A loop of symbolic links, or a name under a file, names no file to write.
  if (!exists && errno != ENOENT) {
    throw ToolError("cannot write " + quote_path(path_) + ": " + system_reason(errno));
  }
  if (exists && S_ISDIR(status.st_mode)) {
    throw ToolError("cannot write " + quote_path(path_) + ": " + system_reason(EISDIR));
  }
  // Replacing a file takes only its directory's permission: a file the user
  // may not write stays refused, as opening it would be.
  if (exists && S_ISREG(status.st_mode) && access(path_.c_str(), W_OK) != 0) {
    throw ToolError("cannot write " + quote_path(path_) + ": " + system_reason(errno));
  }
  if (exists && !S_ISREG(status.st_mode)) {
    errno = 0;
    file_.open(path_, std::ios::binary);
    if (!file_) throw ToolError("cannot write " + quote_path(path_) + ": " + system_reason(errno));
    return;
  }
  // A symbolic link's file is the one replaced, in its own directory.
  std::error_code error;
  final_path_ = exists ? fs::canonical(path_, error) : new_file_path(path_);
  if (error) final_path_ = path_;
  const fs::path directory = final_path_.has_parent_path() ? final_path_.parent_path() : ".";
  std::string hidden_name = ".";
  hidden_name += final_path_.filename().string();
  hidden_name += ".boussa-XXXXXX";
  const std::string pattern = (directory / hidden_name).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  errno = 0;
  const int descriptor = mkstemp(name.data());
  if (descriptor < 0) {
    throw ToolError("cannot write " + quote_path(path_) + ": " + system_reason(errno));
  }
  temporary_path_ = name.data();
  watch_pending(temporary_path_);
  fchmod(descriptor, exists ? (status.st_mode & 07777) : new_file_mode());
  close(descriptor);
  errno = 0;
  file_.open(temporary_path_, std::ios::binary | std::ios::trunc);
  if (!file_) throw ToolError("cannot write " + quote_path(path_) + ": " + system_reason(errno));
}

OutputTarget::~OutputTarget() {
  if (!temporary_path_.empty() && pending_owner == getpid()) {
    file_.close();
    unlink(temporary_path_.c_str());
    forget_pending();
  }
}

std::ostream &OutputTarget::stream() {
  return path_ == "-" ? std::cout : file_;
}

void OutputTarget::commit() {
  if (path_ == "-") return check_standard_output();
  errno = 0;
  file_.close();
  if (!file_) {
    throw ToolError("cannot write " + quote_path(path_) + ": " +
                    system_reason(output_error(errno)));
  }
  if (temporary_path_.empty()) return;
  // The data reach the disk before the name does, so that a crash leaves the
  // old file or the new one, never a name for lost data.
  const int descriptor = open(temporary_path_.c_str(), O_RDONLY);
  errno = 0;
  if (descriptor < 0 || fsync(descriptor) != 0) {
    const int error = errno;
    if (descriptor >= 0) close(descriptor);
    throw ToolError("cannot write " + quote_path(path_) + ": " + system_reason(error));
  }
  close(descriptor);
  errno = 0;
  if (rename(temporary_path_.c_str(), final_path_.c_str()) != 0) {
    throw ToolError("cannot write " + quote_path(path_) + ": " + system_reason(errno));
  }
  temporary_path_.clear();
  forget_pending();
}

void check_standard_output() {
  errno = 0;
  std::cout.flush();
  if (!std::cout) {
    throw ToolError("cannot write to standard output: " + system_reason(output_error(errno)));
  }
}

}  // namespace boussa_cli
