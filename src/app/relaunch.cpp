#include "app/relaunch.h"

#include "app/cli_shim.h"
#include "platform/child_exec.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

namespace quorvex::app {
namespace {

constexpr const char* kUnknownProgram = "could not start Quorvex again: its executable is unknown";

std::string cannot_start(const std::filesystem::path& program, int error) {
  return "could not start " + program.string() + " again: " + std::strerror(error);
}

}  // namespace

Relaunch relaunch_as_started(std::vector<std::string> args) { return Relaunch{program_to_start(), std::move(args)}; }

Status relaunch_possible(const Relaunch& relaunch) {
  if (!relaunch.program) return Err(kUnknownProgram);
  const std::filesystem::path& program = *relaunch.program;
  std::error_code error;
  if (std::filesystem::is_directory(program, error)) return Err(cannot_start(program, EISDIR));
  if (::access(program.c_str(), X_OK) != 0) return Err(cannot_start(program, errno));
  return {};
}

Status relaunch_in_place(const Relaunch& relaunch) {
  if (!relaunch.program) return Err(kUnknownProgram);
  std::vector<std::string> words;
  words.push_back(relaunch.program->string());
  words.insert(words.end(), relaunch.args.begin(), relaunch.args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // The output streams only: flushing every stream would wait for standard input's lock, which a
  // thread blocked reading it holds.
  std::fflush(stdout);
  std::fflush(stderr);
  // Descriptors this process opened (sockets, stores, the instance lock) must not reach the new program.
  platform::close_on_exec_from(3);
  ::execv(words.front().c_str(), argv.data());
  return Err(cannot_start(*relaunch.program, errno));
}

}  // namespace quorvex::app
