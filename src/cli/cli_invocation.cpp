#include "cli/cli_invocation.h"

#include <system_error>

#include "llm/provider_errors.h"
#include "support/text.h"

namespace quorvex::cli {
namespace {

constexpr std::string_view kUsage =
    "\n"
    "Usage:\n"
    "  quorvex oneshot <prompt>     New empty side chat in this folder, one coding turn\n"
    "  quorvex handle <prompt>      New chat in this folder, Roduzazed Lite\n"
    "  quorvex handleit <prompt>    Same as handle\n"
    "  quorvex roduzazed <prompt>   Same as handle\n"
    "\n"
    "Options:\n"
    "  --folder, -f <path>   Project folder (default: current directory)\n"
    "  --help, -h            Show this help\n"
    "\n"
    "oneshot waits for that turn and prints the reply.\n"
    "handle (handleit, roduzazed) starts Roduzazed Lite on a new chat in this folder \u2014 come back in the app.\n"
    "This command is the Quorvex desktop app, not the npm tunnel.\n"
    "\n";

bool starts_with_dash(const std::string& text) { return !text.empty() && text.front() == '-'; }

}  // namespace

std::string_view cli_mode_word(CliMode mode) { return mode == CliMode::Oneshot ? "oneshot" : "handle"; }

std::string_view cli_usage_text() { return kUsage; }

std::string cli_error_block(std::string_view message) {
  std::string block = "\n  \u2716 ";
  block += llm::readable_provider_error(message);
  block += "\n\n";
  return block;
}

std::filesystem::path working_dir_or_dot() {
  std::error_code error;
  auto dir = std::filesystem::current_path(error);
  if (error || dir.empty()) return ".";
  return dir;
}

std::string cli_version_text(std::string_view version) {
  std::string text = "Quorvex ";
  text += version;
  text += '\n';
  return text;
}

CliParseOutcome parse_command_line(const std::vector<std::string>& args,
                                   const std::filesystem::path& working_dir) {
  if (args.empty()) return WindowModeStart{};
  CliMode mode;
  const std::string& verb = args.front();
  if (verb == "oneshot") {
    mode = CliMode::Oneshot;
  } else if (verb == "handle" || verb == "handleit" || verb == "roduzazed") {
    mode = CliMode::Handle;
  } else if (verb == "-h" || verb == "--help") {
    return CliHelpRequest{};
  } else if (verb == "--version") {
    return CliVersionRequest{};
  } else if (starts_with_dash(verb)) {
    return CliUnknownCommand{"Unknown option: " + verb};
  } else {
    return CliUnknownCommand{"Unknown command: " + verb};
  }

  std::filesystem::path folder = working_dir;
  bool help = false;
  std::vector<std::string> words;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help") {
      help = true;
    } else if (arg == "-f" || arg == "--folder") {
      if (i + 1 >= args.size() || args[i + 1].empty() || starts_with_dash(args[i + 1])) {
        return CliUsageError{"`--folder` requires a path."};
      }
      folder = args[++i];
    } else if (arg == "--") {
      words.insert(words.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    } else if (starts_with_dash(arg) && words.empty()) {
      return CliUsageError{"Unknown option: " + arg};
    } else {
      words.push_back(arg);
    }
  }

  if (help) return CliHelpRequest{};
  if (!folder.is_absolute()) folder = working_dir / folder;

  std::string joined;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += words[i];
  }
  std::string prompt = trimmed(joined);
  if (prompt.empty()) return CliUsageError{"A prompt is required."};
  return CliInvocation{std::move(folder), std::move(prompt), mode};
}

}  // namespace quorvex::cli
