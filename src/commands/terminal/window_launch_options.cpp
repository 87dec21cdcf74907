#include "commands/terminal/window_launch_options.h"

#include <string>

#include "support/text.h"

namespace quorvex::commands {

terminal::TerminalLaunchOptions window_launch_options(
    const std::optional<records::stored::CommandOptions>& options) {
  terminal::TerminalLaunchOptions launch;
  launch.use_pty = true;
  launch.stdin_open = true;
  if (!options) return launch;
  launch.timeout_ms = options->timeout_ms;
  launch.long_running = options->long_running;
  launch.auto_confirm_on_block = options->auto_confirm_on_block;
  if (options->stdin_policy) {
    const std::string policy = ascii_lower(trimmed(*options->stdin_policy));
    if (policy == "closed") launch.stdin_open = false;
  }
  if (options->spawn_modality) {
    const std::string modality = ascii_lower(trimmed(*options->spawn_modality));
    if (modality.rfind("pipe", 0) == 0) {
      launch.use_pty = false;
      launch.stdin_open = false;
    }
  }
  return launch;
}

}  // namespace quorvex::commands
