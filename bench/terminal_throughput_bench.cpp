// Output throughput of a terminal session: `seq 1 N` run in a session until its completion report is
// published, against the same command read by a plain loop, on both paths a session runs a command on:
//
//  * pipes (an agent's plain command): the reference writes to a pipe that a read() loop drains;
//  * a pseudo-terminal (servers, prompts): the reference is a forkpty() child whose master a read() loop
//    drains until the terminal closes.
//
// Each side runs in a child process of its own (this bench re-run with --case), so that its peak resident
// memory (ru_maxrss) is its own; the child measures its wall time and the CPU time of its own process (the
// session's reader, runner and final report; or the read loop), the command's own CPU excluded. The two
// sides of a path run in turn (reference, session, reference, ...) and each pair gives a wall-time ratio,
// printed as min / median / max over the pairs. The CPU per MB is given whole and beyond the fixed costs:
// the CPU of `seq 1 10` through the same path (the spawn, the threads, a small report) and, for the
// session, its final report, whose cost is bounded by the kept output (measured as one more report of the
// ended session). The load average is printed before and after.
//
//   terminal_throughput_bench [runs=3]
//   terminal_throughput_bench --case session|pipe|pty-session|pty <count>
#include <pty.h>
#include <spawn.h>
#include <stdlib.h>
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
#include "terminal/run_result.h"
#include "terminal/terminal_host.h"
#include "testing/temp_dir.h"
#include "spread.h"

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

int run_session(long count, bool use_pty) {
  testing::TempDir folder;
  terminal::TerminalHost host;
  terminal::TerminalLaunchOptions options;
  options.use_pty = use_pty;
  const double cpu_before = bench::process_cpu_seconds();
  const auto start = Clock::now();
  auto started = host.start_terminal_session("seq 1 " + std::to_string(count), folder.path(), options, {}, {});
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
  // One more report of the ended session, written as the window is answered: its cost (bounded by the
  // kept output) is part of `cpu` once.
  const double report_before = bench::process_cpu_seconds();
  const auto report = host.terminal_session_boundary(started.value().session_id);
  const std::string report_text = report ? terminal::boundary_report_json(*report) : std::string();
  const double report_cpu = bench::process_cpu_seconds() - report_before;
  if (!report || report_text.empty()) return 1;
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

// A plain pseudo-terminal reader: the command in a forkpty() child, its master read until the terminal
// closes (EIO once the child and everything it started have gone).
int run_pty(long count) {
  const double cpu_before = bench::process_cpu_seconds();
  const auto start = Clock::now();
  const std::string command = "seq 1 " + std::to_string(count);
  struct winsize size {};
  size.ws_row = 24;
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return 1;
  if (pid == 0) {
    ::execl("/bin/sh", "/bin/sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  char buffer[4096];
  double bytes = 0;
  for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;) bytes += static_cast<double>(got);
  ::close(master);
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
    const long rss = std::max(best.max_rss_kib, m.max_rss_kib);
    if (!best.ok || m.wall_seconds < best.wall_seconds) best = m;
    best.max_rss_kib = rss;
  }
  return best;
}

using quorvex::bench::Spread;
using quorvex::bench::spread_of;

// The reference and the session run in turn: the best run of each, and the wall-time ratios of the pairs.
struct Pairs {
  Measure reference;
  Measure session;
  Spread ratio;
  bool ok = false;
};

Pairs measure_pairs(const char* self, const char* reference_case, const char* session_case, long count,
                    int runs) {
  Pairs pairs;
  std::vector<double> ratios;
  auto keep_best = [](Measure& best, const Measure& m) {
    const long rss = std::max(best.max_rss_kib, m.max_rss_kib);
    if (!best.ok || m.wall_seconds < best.wall_seconds) best = m;
    best.max_rss_kib = rss;
  };
  for (int run = 0; run < runs; ++run) {
    const Measure reference = measure(self, reference_case, count);
    const Measure session = measure(self, session_case, count);
    if (!reference.ok || !session.ok) continue;
    keep_best(pairs.reference, reference);
    keep_best(pairs.session, session);
    ratios.push_back(session.wall_seconds / reference.wall_seconds);
  }
  pairs.ok = !ratios.empty();
  pairs.ratio = spread_of(std::move(ratios));
  return pairs;
}

double load_average() {
  double load = 0;
  return getloadavg(&load, 1) == 1 ? load : -1;
}

// One path: the fixed costs, then each size as pairs of runs.
void run_path(const char* self, const char* path, const char* reference_case, const char* session_case,
              int runs) {
  const Measure reference_fixed = best_of(self, reference_case, 10, runs);
  const Measure session_fixed = best_of(self, session_case, 10, runs);
  std::printf("\n%s: fixed cost (seq 1 10): %s %.1f ms wall, %.2f ms CPU; session %.1f ms wall, %.2f ms CPU\n",
              path, reference_case, reference_fixed.wall_seconds * 1e3, reference_fixed.cpu_seconds * 1e3,
              session_fixed.wall_seconds * 1e3, session_fixed.cpu_seconds * 1e3);
  const long counts[] = {1'500'000, 5'000'000, 13'000'000};  // about 10 MB, 39 MB and 107 MB of output
  std::printf("%-9s %6s | %-11s %7s %9s %9s %8s | %-7s %7s %9s %9s %8s | %s\n", "count", "MB", reference_case,
              "wall s", "CPU ms/MB", "beyond", "peak MiB", "session", "wall s", "CPU ms/MB", "beyond", "peak MiB",
              "wall ratio min / median / max");
  for (const long count : counts) {
    const Pairs pairs = measure_pairs(self, reference_case, session_case, count, runs);
    if (!pairs.ok) {
      std::printf("%-9ld failed\n", count);
      continue;
    }
    const Measure& reference = pairs.reference;
    const Measure& session = pairs.session;
    const double megabytes = reference.bytes / 1e6;  // a terminal writes each line feed as CR LF
    auto per_mb = [megabytes](double seconds) { return seconds * 1e3 / megabytes; };
    std::printf("%-9ld %6.1f | %-11s %7.3f %9.3f %9.3f %8.1f | %-7s %7.3f %9.3f %9.3f %8.1f | %.2f / %.2f / %.2f\n",
                count, megabytes, "", reference.wall_seconds, per_mb(reference.cpu_seconds),
                per_mb(reference.cpu_seconds - reference_fixed.cpu_seconds), reference.max_rss_kib / 1024.0, "",
                session.wall_seconds, per_mb(session.cpu_seconds),
                per_mb(session.cpu_seconds - session_fixed.cpu_seconds - session.report_cpu_seconds),
                session.max_rss_kib / 1024.0, pairs.ratio.min, pairs.ratio.median, pairs.ratio.max);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--case") == 0) {
    const long count = std::atol(argv[3]);
    const std::string which = argv[2];
    if (which == "session") return run_session(count, false);
    if (which == "pty-session") return run_session(count, true);
    if (which == "pty") return run_pty(count);
    return run_pipe(count);
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::printf("load average before: %.2f\n", load_average());
  run_path(argv[0], "pipes", "pipe", "session", runs);
  run_path(argv[0], "pseudo-terminal", "pty", "pty-session", runs);
  std::printf("\nload average after: %.2f\n", load_average());
  return 0;
}
