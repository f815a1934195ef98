// The one kind of failure the tool reports: a sentence for the user, printed on
// one line of stderr by main, which then exits with status 1.
#ifndef BOUSSA_FRONTEND_TEXT_TOOL_ERROR_H
#define BOUSSA_FRONTEND_TEXT_TOOL_ERROR_H

#include <cstring>
#include <stdexcept>
#include <string>

namespace boussa_cli {

class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// system_reason - the reason for an errno value, for messages; a call that
// failed without setting errno gets no borrowed "Success".
inline std::string system_reason(int error_number) {
  return error_number == 0 ? "the system gave no reason" : std::strerror(error_number);
}

}  // namespace boussa_cli

#endif
