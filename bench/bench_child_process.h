#pragma once
// What the benches that measure a consumer in a child process of its own
// share: CPU time read from rusage, and starting a child whose standard
// output is collected and whose whole rusage is kept.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace quorvex::bench {

// User plus system time of a rusage, in seconds.
inline double cpu_seconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU time this process has spent so far, all threads.
inline double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return cpu_seconds(usage);
}

struct ChildRun {
  int exit_code = -1;            // 128 when the child did not exit normally; -1 when it never started
  std::string output;            // everything it wrote to standard output
  double whole_cpu_seconds = 0;  // the child's own rusage, start-up included
};

// Runs `arguments` (the program found on PATH) to its end.
inline ChildRun run_child(const std::vector<std::string>& arguments) {
  ChildRun run;
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  if (spawned != 0) {
    close(pipe_ends[0]);
    std::fprintf(stderr, "could not start %s\n", argv[0]);
    return run;
  }
  char buffer[4096];
  for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, got);
  close(pipe_ends[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  run.whole_cpu_seconds = cpu_seconds(usage);
  return run;
}

}  // namespace quorvex::bench
