#include "cli/cli_invocation.h"

#include <system_error>

#include "llm/provider_errors.h"
#include "support/text.h"

namespace quorvex::cli {
namespace {

constexpr std::string_view kUsage =
    "\n"
    "Usage:\n"
    "  quorvex                      Open the Quorvex window\n"
    "  quorvex oneshot <prompt>     New empty side chat in this folder, one coding turn\n"
    "  quorvex handle <prompt>      New chat in this folder, Roduzazed Lite\n"
    "  quorvex handleit <prompt>    Same as handle\n"
    "  quorvex roduzazed <prompt>   Same as handle\n"
    "\n"
    "Options:\n"
    "  --folder, -f <path>   Project folder (default: current directory)\n"
    "  --help, -h            Show this help\n"
    "  --version             Show the version\n"
    "\n"
    "oneshot waits for that turn and prints the reply.\n"
    "handle (handleit, roduzazed) starts Roduzazed Lite on a new chat in this folder \u2014 come back in the app.\n"
    "This command is the Quorvex desktop app, not the npm tunnel.\n"
    "\n";

bool starts_with_dash(const std::string& text) { return !text.empty() && text.front() == '-'; }

// The folder as the verb names it: absolute, without "." and ".." steps or a trailing separator.
std::filesystem::path normal_folder(const std::filesystem::path& given, const std::filesystem::path& working_dir) {
  std::filesystem::path folder = (given.is_absolute() ? given : working_dir / given).lexically_normal();
  if (folder.has_relative_path() && folder.filename().empty()) folder = folder.parent_path();
  return folder;
}

// Whether the word is an address of the app's own scheme ("quorvex:", any case).
bool names_own_scheme(const std::string& word) {
  constexpr std::string_view kScheme = "quorvex:";
  return word.size() >= kScheme.size() && ascii_lower(std::string_view(word).substr(0, kScheme.size())) == kScheme;
}

}  // namespace

std::string_view cli_mode_word(CliMode mode) { return mode == CliMode::Oneshot ? "oneshot" : "handle"; }

std::string_view cli_usage_text() { return kUsage; }

bool is_app_address(std::string_view word) {
  constexpr std::string_view kScheme = "quorvex://";
  if (word.size() < kScheme.size() || ascii_lower(word.substr(0, kScheme.size())) != kScheme) return false;
  for (const char c : word) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  }
  // The window reads an address's query; "quorvex://app" opens it with none.
  const std::string_view rest = word.substr(kScheme.size());
  if (rest.find('?') != std::string_view::npos) return true;
  const std::string_view host = rest.substr(0, rest.find_first_of("/#"));
  return ascii_lower(host) == "app";
}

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
  } else if (names_own_scheme(verb)) {
    // An address the window would take and do nothing with (no query for it) is said to be unknown.
    return CliUnknownCommand{"Unknown address: " + verb +
                             ". Quorvex opens quorvex://app and the addresses that carry a query for it, such as "
                             "quorvex://app?thread=…"};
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
  folder = normal_folder(folder, working_dir);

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
