#include "cli/cli_client.h"

#include <cstdio>

namespace quorvex::cli {
namespace {

// The folder's last named component, ignoring trailing separators and "."
// components; empty when the path ends at a root or with "..".
std::string last_component(const std::filesystem::path& folder) {
  std::string last;
  for (const auto& part : folder.relative_path()) {
    const std::string text = part.string();
    if (text.empty() || text == ".") continue;
    last = text;
  }
  return last == ".." ? std::string() : last;
}

}  // namespace

std::string cli_header_text(const CliInvocation& invocation) {
  const std::string folder = invocation.folder.string();
  std::string name = last_component(invocation.folder);
  if (name.empty()) name = folder;
  std::string text = "\n  Quorvex ";
  text += cli_mode_word(invocation.mode);
  text += "  " + name + "\n";
  text += "  " + folder + "\n\n";
  return text;
}

Result<int> run_cli_command(const CliInvocation& invocation) {
  const std::string header = cli_header_text(invocation);
  std::fwrite(header.data(), 1, header.size(), stdout);
  std::fflush(stdout);
  // The client that reaches a running instance through its peer server is
  // not built yet.
  return Err("The command-line client is not available yet.");
}

}  // namespace quorvex::cli
