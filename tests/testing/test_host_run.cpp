#include "testing/test_host_run.h"

#include <sys/stat.h>

#include <filesystem>

#include "testing/temp_dir.h"

namespace quorvex::testing {

ChildResult run_test_host(const std::vector<std::string>& lines, std::chrono::milliseconds timeout) {
  TempDir root;
  const std::filesystem::path home = root.path() / "home";
  const std::filesystem::path run = root.path() / "run";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(run);
  ::chmod(run.c_str(), 0700);

  ChildOptions options;
  options.env = {{"HOME", home.string()},
                 {"XDG_DATA_HOME", (home / ".local" / "share").string()},
                 {"XDG_CONFIG_HOME", (home / ".config").string()},
                 {"XDG_CACHE_HOME", (home / ".cache").string()},
                 {"XDG_RUNTIME_DIR", run.string()},
                 {"APPDATA", std::nullopt},
                 {"LOCALAPPDATA", std::nullopt}};
  for (const std::string& line : lines) options.stdin_text += line + "\n";
  options.timeout = timeout;
  return run_child(built_program("quorvex-test-host"), options);
}

std::vector<std::string> output_lines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(out.substr(start, end - start));
  }
  if (start < out.size()) lines.push_back(out.substr(start));
  return lines;
}

}  // namespace quorvex::testing
