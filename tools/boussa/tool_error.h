// The one kind of failure the tool reports: a sentence for the user, printed on
// one line of stderr by main, which then exits with status 1.
#ifndef BOUSSA_CLI_TOOL_ERROR_H
#define BOUSSA_CLI_TOOL_ERROR_H

#include <stdexcept>

namespace boussa_cli {

class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace boussa_cli

#endif
