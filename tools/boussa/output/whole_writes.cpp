/*
 * Blocks three signals around each write and flush, and keeps the errno of the first failure.
 */
#include "output/whole_writes.h"

#include <signal.h>

#include <cerrno>

namespace boussa_cli {

namespace {

int first_error = 0;

}  // namespace

void write_whole(std::ostream &out, std::string_view text) {
  sigset_t ending, before;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGHUP);
  sigprocmask(SIG_BLOCK, &ending, &before);
  // Cleared so that a failure that sets no errno is not recorded with a stale one.
  errno = 0;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  if (!out && first_error == 0) first_error = errno;
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

int whole_write_error() {
  return first_error;
}

}  // namespace boussa_cli
