/*
 * Keeps one model at a time in the process-wide library: a load points BOUSSA_DATA at a file's
 * directory, runs BoussaInit and records the file's id, by which a repeated load returns at once.
 */
#include "library_access.h"

#include <boussa.h>
#include <stdlib.h>  // setenv, unsetenv (POSIX)

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace boussa_python {

namespace {

// Ids start at 1, since new_file_id increments before it returns, so 0 matches no file.
constexpr std::uint64_t kNoFile = 0;

// Guarded by library_lock().
std::uint64_t loaded_file_id = kNoFile;

}  // namespace

DataDirectoryRestorer::DataDirectoryRestorer() {
  if (const char *value = std::getenv("BOUSSA_DATA")) previous_ = value;
}

DataDirectoryRestorer::~DataDirectoryRestorer() {
  if (previous_) {
    setenv("BOUSSA_DATA", previous_->c_str(), 1);
  } else {
    unsetenv("BOUSSA_DATA");
  }
}

std::uint64_t new_file_id() {
  static std::atomic<std::uint64_t> last{kNoFile};
  return ++last;
}

std::mutex &library_lock() {
  static std::mutex lock;
  return lock;
}

void load_into_library(const CoefficientFile &file) {
  if (file.id == loaded_file_id) return;
  float epoch = 0;
  int result = LOAD_NO_FILE;
  {
    const DataDirectoryRestorer restorer;
    if (setenv("BOUSSA_DATA", file.directory.c_str(), 1) != 0) {
      throw std::runtime_error("cannot set BOUSSA_DATA: " + std::string(std::strerror(errno)));
    }
    result = BoussaInit(&epoch);
  }
  if (result != LOAD_OK) {
    // With the old id left here, a later load of that file would return early although BoussaInit
    // has run since.
    loaded_file_id = kNoFile;
    throw std::runtime_error("the private copy of the model in '" + file.directory +
                             "' no longer loads");
  }
  loaded_file_id = file.id;
}

void forget_loaded_model() {
  loaded_file_id = kNoFile;
}

}  // namespace boussa_python
