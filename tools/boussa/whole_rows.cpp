/*
 * Writes and flushes text between two signal-mask changes.
 */
#include "whole_rows.h"

#include <signal.h>

namespace boussa_cli {

void write_whole_rows(std::ostream &out, std::string_view rows) {
  sigset_t ending, before;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGHUP);
  sigprocmask(SIG_BLOCK, &ending, &before);
  out.write(rows.data(), static_cast<std::streamsize>(rows.size()));
  // Must precede the unblocking, or buffered bytes could go out unprotected.
  out.flush();
  // Signals the caller had already blocked stay blocked.
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace boussa_cli
