// Finding the coefficient file and loading it into the library.
#ifndef BOUSSA_CLI_MODEL_LOCATION_H
#define BOUSSA_CLI_MODEL_LOCATION_H

#include <filesystem>
#include <string>

namespace boussa_cli {

// The model in use, for messages and output.
struct ModelInfo {
  std::filesystem::path file;  // the coefficient file that was loaded
  float epoch;                 // as the library read it
  std::string name;            // second word of the header line (may be empty)
};

// executable_directory - the directory of the running executable.
//
// Given:   argv0  the program's argv[0], used where /proc/self/exe is not there
// Returned: its directory (absolute, symbolic links resolved)
std::filesystem::path executable_directory(const char *argv0);

// find_model_file - choose the coefficient file.
//
// Given:   model_option    value of --model: a file, or a directory holding
//                          wmm.dat; empty when not given
//          boussa_data     value of BOUSSA_DATA, or null when unset (an empty
//                          value counts as unset)
//          executable_dir  where the bundled model is looked for: beside the
//                          executable (build tree), then in the data directory
//                          of the install tree
// Returned: the file; --model wins over BOUSSA_DATA, which wins over the
//           bundled model
// Notes:   throws ToolError when the chosen file does not exist.
std::filesystem::path find_model_file(const std::string &model_option, const char *boussa_data,
                                      const std::filesystem::path &executable_dir);

// load_model - load a coefficient file into the library.
//
// Given:   file  any path to a coefficient file
// Returned: the model's epoch and name
// Notes:   the library reads only $BOUSSA_DATA/wmm.dat with a directory of at
//          most 119 bytes; this sets BOUSSA_DATA to the file's directory, or,
//          when the file is not called wmm.dat or that directory is longer,
//          copies the file into a private temporary directory for the load and
//          removes it afterwards. Throws ToolError when the file cannot be read
//          or the library does not accept it.
ModelInfo load_model(const std::filesystem::path &file);

}  // namespace boussa_cli

#endif
