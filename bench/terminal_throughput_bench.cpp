// Output throughput of a terminal session: `seq 1 N` run in a session (pipes, as an agent's plain command
// runs) until its completion report is published, against the same command writing to a pipe that a plain
// read() loop drains. Each side runs in a child process of its own (this bench re-run with --case), so that
// its peak resident memory (ru_maxrss) is its own; the child measures its wall time and the CPU time of its
// own process (the session's reader, runner and final report; or the read loop), the command's own CPU
// excluded. The CPU per MB is given whole and beyond the fixed costs: the CPU of `seq 1 10` through the
// same path (the spawn, the threads, a small report) and, for the session, its final report, whose cost is
// bounded by the kept output (measured as one more report of the ended session).
//
//   terminal_throughput_bench [runs=3]
//   terminal_throughput_bench --case session|pipe <count>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_child_process.h"
#include "terminal/terminal_host.h"
#include "testing/temp_dir.h"

namespace {

using namespace quorvex;
using Clock = std::chrono::steady_clock;

struct Measure {
  double wall_seconds = 0;
  double cpu_seconds = 0;
  double bytes = 0;
  double report_cpu_seconds = 0;  // one final report of the session (0 for the pipe)
  long max_rss_kib = 0;
  bool ok = false;
};

// The bytes of `seq 1 count`: every number and its line feed.
double seq_bytes(long count) {
  double bytes = 0;
  long low = 1;
  for (int digits = 1; low <= count; ++digits, low *= 10) {
    const long high = std::min(count, low * 10 - 1);
    bytes += static_cast<double>(high - low + 1) * (digits + 1);
  }
  return bytes;
}

int run_session(long count) {
  testing::TempDir folder;
  terminal::TerminalHost host;
  const double cpu_before = bench::process_cpu_seconds();
  const auto start = Clock::now();
  auto started = host.start_terminal_session("seq 1 " + std::to_string(count), folder.path(), {}, {}, {});
  if (!started.ok()) {
    std::fprintf(stderr, "start failed: %s\n", started.error().c_str());
    return 1;
  }
  auto session = host.find_session(started.value().session_id);
  session->completion_slot().wait_closed_until(Clock::now() + std::chrono::minutes(5));
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = bench::process_cpu_seconds() - cpu_before;
  if (!session->completion_slot().value() || session->status() != "completed") {
    std::fprintf(stderr, "the session did not complete\n");
    return 1;
  }
  // One more report of the ended session: its cost (bounded by the kept output) is part of `cpu` once.
  const double report_before = bench::process_cpu_seconds();
  const auto report = host.terminal_session_boundary(started.value().session_id);
  const double report_cpu = bench::process_cpu_seconds() - report_before;
  if (!report) return 1;
  std::printf("%.6f %.6f %.0f %.6f\n", wall, cpu, static_cast<double>(session->output_bytes_received()),
              report_cpu);
  return 0;
}

int run_pipe(long count) {
  const double cpu_before = bench::process_cpu_seconds();
  const auto start = Clock::now();
  int ends[2];
  if (::pipe(ends) != 0) return 1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, ends[0]);
  const std::string command = "seq 1 " + std::to_string(count);
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  if (spawned != 0) return 1;
  char buffer[4096];
  double bytes = 0;
  for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) bytes += static_cast<double>(got);
  ::close(ends[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%.6f %.6f %.0f 0\n", wall, bench::process_cpu_seconds() - cpu_before, bytes);
  return 0;
}

// Runs one case in a child process and reads its figures and its peak memory.
Measure measure(const char* self, const char* which, long count) {
  Measure result;
  int ends[2];
  if (::pipe(ends) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, ends[0]);
  const std::string count_text = std::to_string(count);
  const char* argv[] = {self, "--case", which, count_text.c_str(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self, &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  if (spawned != 0) return result;
  std::string output;
  char buffer[512];
  for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) output.append(buffer, got);
  ::close(ends[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  result.max_rss_kib = usage.ru_maxrss;
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
              std::sscanf(output.c_str(), "%lf %lf %lf %lf", &result.wall_seconds, &result.cpu_seconds,
                          &result.bytes, &result.report_cpu_seconds) == 4;
  return result;
}

Measure best_of(const char* self, const char* which, long count, int runs) {
  Measure best;
  for (int run = 0; run < runs; ++run) {
    const Measure m = measure(self, which, count);
    if (!m.ok) continue;
    if (!best.ok || m.wall_seconds < best.wall_seconds) {
      const long rss = std::max(best.max_rss_kib, m.max_rss_kib);
      best = m;
      best.max_rss_kib = rss;
    } else {
      best.max_rss_kib = std::max(best.max_rss_kib, m.max_rss_kib);
    }
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--case") == 0) {
    const long count = std::atol(argv[3]);
    return std::strcmp(argv[2], "session") == 0 ? run_session(count) : run_pipe(count);
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const Measure pipe_fixed = best_of(argv[0], "pipe", 10, runs);
  const Measure session_fixed = best_of(argv[0], "session", 10, runs);
  std::printf("fixed cost (seq 1 10): pipe %.1f ms wall, %.2f ms CPU; session %.1f ms wall, %.2f ms CPU\n",
              pipe_fixed.wall_seconds * 1e3, pipe_fixed.cpu_seconds * 1e3, session_fixed.wall_seconds * 1e3,
              session_fixed.cpu_seconds * 1e3);
  const long counts[] = {1'500'000, 5'000'000, 13'000'000};  // about 10 MB, 39 MB and 107 MB of output
  std::printf("%-9s %6s | %-5s %7s %9s %9s %8s | %-7s %7s %9s %9s %8s | %s\n", "count", "MB", "pipe",
              "wall s", "CPU ms/MB", "beyond", "peak MiB", "session", "wall s", "CPU ms/MB", "beyond",
              "peak MiB", "wall ratio");
  for (const long count : counts) {
    const Measure pipe = best_of(argv[0], "pipe", count, runs);
    const Measure session = best_of(argv[0], "session", count, runs);
    if (!pipe.ok || !session.ok) {
      std::printf("%-9ld failed\n", count);
      continue;
    }
    const double megabytes = seq_bytes(count) / 1e6;
    auto per_mb = [megabytes](double seconds) { return seconds * 1e3 / megabytes; };
    std::printf("%-9ld %6.1f | %-5s %7.3f %9.3f %9.3f %8.1f | %-7s %7.3f %9.3f %9.3f %8.1f | %.2f\n", count,
                megabytes, "", pipe.wall_seconds, per_mb(pipe.cpu_seconds),
                per_mb(pipe.cpu_seconds - pipe_fixed.cpu_seconds), pipe.max_rss_kib / 1024.0, "",
                session.wall_seconds, per_mb(session.cpu_seconds),
                per_mb(session.cpu_seconds - session_fixed.cpu_seconds - session.report_cpu_seconds),
                session.max_rss_kib / 1024.0, session.wall_seconds / pipe.wall_seconds);
  }
  return 0;
}
