#pragma once
// Runs a program to completion for tests: arguments, environment overrides,
// standard input text, captured standard output and error, exit code.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::testing {

struct ChildOptions {
  std::vector<std::string> args;                    // without the program
  std::map<std::string, std::optional<std::string>> env;  // set (value) or unset (nullopt)
  std::optional<std::filesystem::path> cwd;
  std::string stdin_text;
  std::chrono::milliseconds timeout{60'000};        // killed after this
};

struct ChildResult {
  int exit_code = -1;   // -1 when killed by a signal or the time-out
  int signal_number = 0;  // the signal that ended it, when one did
  bool timed_out = false;
  std::string out;
  std::string err;
  long peak_resident_kib = -1;  // the most memory the program held at once
};

ChildResult run_child(const std::filesystem::path& program, const ChildOptions& options);

// The test process's PATH (empty when unset): where its children look programs up.
std::string search_path();

// Path of a built executable: build/<name>.
std::filesystem::path built_program(const std::string& name);

}  // namespace quorvex::testing
