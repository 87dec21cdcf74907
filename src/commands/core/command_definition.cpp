#include "commands/core/command_definition.h"

namespace quorvex::commands {

std::string not_available_message(std::string_view command) {
  return "Command " + std::string(command) + " is not available yet.";
}

}  // namespace quorvex::commands
