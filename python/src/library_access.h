// The one library in the process, shared by every Model: a lock that
// serialises its calls and the record of which coefficient file it holds.
#ifndef BOUSSA_PYTHON_LIBRARY_ACCESS_H
#define BOUSSA_PYTHON_LIBRARY_ACCESS_H

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace boussa_python {

// A coefficient file in a directory of its own, under the name the library
// reads, with an identity no other file in the process shares.
struct CoefficientFile {
  std::string directory;  // the value BOUSSA_DATA takes to load it
  std::uint64_t id;       // from new_file_id()
};

// Puts BOUSSA_DATA back as it was (or unsets it) when the object goes.
class DataDirectoryRestorer {
 public:
  DataDirectoryRestorer();
  DataDirectoryRestorer(const DataDirectoryRestorer &) = delete;
  DataDirectoryRestorer &operator=(const DataDirectoryRestorer &) = delete;
  ~DataDirectoryRestorer();

 private:
  std::optional<std::string> previous_;
};

// new_file_id - an identity for a coefficient file, never handed out before.
std::uint64_t new_file_id();

// library_lock - the lock every call of BoussaInit or Boussa is made under.
std::mutex &library_lock();

// load_into_library - make file the model the library holds.
//
// Given:   file  a coefficient file the library has read before
// Returned: nothing; the library holds that model, with fresh caches if it
//           had to be read again
// Notes:   the caller holds library_lock(). BOUSSA_DATA is set to the file's
//          directory only for the load and then restored (or unset if it was).
//          A file already loaded is not read again: the library's results do
//          not depend on its caches, only on the model. Throws
//          std::runtime_error when the file no longer loads.
void load_into_library(const CoefficientFile &file);

// forget_loaded_model - record that the library holds no known file, so that
// the next load_into_library reads its file whatever it is. The caller holds
// library_lock().
void forget_loaded_model();

}  // namespace boussa_python

#endif
