// Where a command writes what it makes: standard output, or the file -o names.
#ifndef BOUSSA_CLI_OUTPUT_OUTPUT_TARGET_H
#define BOUSSA_CLI_OUTPUT_OUTPUT_TARGET_H

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <ostream>
#include <string>

namespace boussa_cli {

class OutputTarget {
 public:
  // OutputTarget - open a command's output.
  //
  // Given:   option  how messages name the output ("--output")
  //          path    "-" for standard output, else a file
  //          reads   the files the run reads (its input, its model, a
  //                  coastline; "/dev/stdin" for standard input), none of
  //                  which it may overwrite; empty paths are passed over
  // Notes:   1. A regular file (new, or one that is there, through a symbolic
  //             link too, the link's file made when it is not there yet) is
  //             written as a temporary file beside it, which commit() renames
  //             over it, the link kept: until then, and when the run fails
  //             or a signal (SIGINT, SIGTERM, SIGHUP) ends it, the file is as
  //             it was and no temporary file is left. The file keeps its mode;
  //             a new one gets the usual mode under the umask.
  //          2. Anything else that is there (/dev/null, a pipe, a terminal)
  //             is written directly.
  //          3. Throws ToolError, before anything is opened, when the output
  //             is one of `reads` (the same file by device and inode) or a
  //             directory; and when it cannot be opened (a loop of
  //             symbolic links included), with the reason.
  OutputTarget(const std::string &option, const std::string &path,
               std::initializer_list<std::filesystem::path> reads);
  ~OutputTarget();
  OutputTarget(const OutputTarget &) = delete;
  OutputTarget &operator=(const OutputTarget &) = delete;

  std::ostream &stream();

  // commit - finish the output: flush it, and put a file in place (its data
  // synced to disk first). Throws ToolError naming the output and the reason
  // when a write failed (a full disk, a closed pipe).
  void commit();

 private:
  std::string path_;
  std::filesystem::path final_path_;      // the file a temporary one replaces
  std::filesystem::path temporary_path_;  // empty when written directly
  std::ofstream file_;
};

// check_standard_output - flush standard output; throws ToolError with the
// reason when it cannot be written (a full disk or a closed pipe must not
// pass for success).
void check_standard_output();

}  // namespace boussa_cli

#endif
