// Many window turns in long chats: the test host's resident size and its CPU time per request byte.
// The real core in the headless test host (build/quorvex-test-host) runs `turns` turns against the
// local provider on 127.0.0.1, spread over `chats` chats in turn order (chat 1, 2, ..., chats, 1,
// 2, ...). Each turn runs `rounds` tool rounds, each one workspace query whose arguments carry about
// `kib` KiB (each asks a little differently, as a repeated identical call is answered as a repeat),
// then closes with text. After every tenth of the run the bench waits for the host to go idle and
// reads its VmRSS and its anonymous part (RssAnon: the heap, without the program's code and the
// libraries paged in), then prints one JSON line per sample and, at the end, the growth per turn
// (from the start, and from the first sample on, past the first tenth's one-time warm-up), the
// host's peak (VmHWM), the brain store's size on disk, and the host's CPU time per turn against the
// bytes of the turn's requests (bodies as the provider received them) for the first and the last
// tenth of the turns. Every turn whose requests are smaller than its chat's turn before (the
// conversation reached the wire cap and the turn opened from the stored thread) is sampled too; the
// summary gives the growth per turn from the first such turn to the end (`capTurn`,
// `anonKibPerTurnAfterCap`) and from the first to the last of them (`capTurns`,
// `anonKibPerTurnBetweenCaps`): the host at the same point of its kept conversation's cycle at both
// ends, where the two ends of the run may fall anywhere in it. Beside the
// growth between the first sample and the end, two samples of a heap that rises and falls by a MiB or
// two from one tenth to the next, it gives the slope of a least-squares line through every tenth's
// sample from the first on (`kibPerTurnFitted`, `anonKibPerTurnFitted`), and how many threads lent to
// the turns still run in the idle host at the end (`turnThreads`; a lent thread ends once its turn is over).
// BENCH_HOST_PROGRAM names another build's test host to run instead of this build's.
// BENCH_SAMPLE_COMMAND, when set, is run through the shell at every sample while the host is idle, with
// BENCH_HOST_PID and BENCH_SAMPLE_TURN set (to have a preloaded library dump the host's heap, say).
//
// A chat's conversation grows with its turns, so few long chats and many short ones make the same
// number of turns over very different conversation sizes: resident size or CPU time that follows the
// conversation, rather than the work done, shows as a steeper line for the long chats.
//
//   build/bench/host_turn_thread_bench [turns=400] [chats=4] [kib=4] [rounds=1]
//   build/bench/host_turn_thread_bench 400 40 4     # the same turns over short chats
//   build/bench/host_turn_thread_bench 200 1 2      # one 200-turn thread
//   build/bench/host_turn_thread_bench 20 1 4 40    # turns of 40 tool rounds each
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/json.h"
#include "testing/local_llm_provider.h"
#include "testing/temp_dir.h"
#include "testing/test_host_process.h"

#include "host_turn_bench_exchange.h"
#include "process_cpu_clock.h"

namespace {

using quorvex::Json;
using quorvex::bench::ProcessCpuClock;
using quorvex::testing::LocalLlmProvider;
using quorvex::testing::ProviderRequest;
using quorvex::testing::ReplyScript;
namespace fs = std::filesystem;

// The reply to the turn's request number `request` (from 0): a query while the turn has rounds to
// run, then the closing text.
ReplyScript turn_script(int request, std::size_t bytes, int rounds, int serial) {
  if (request >= rounds) {
    return ReplyScript()
        .text("The cart total sums each line's price times its quantity (answer " + std::to_string(serial) + ").")
        .finish("stop")
        .usage({{"prompt_tokens", 1000}, {"completion_tokens", 50}, {"total_tokens", 1050}})
        .done();
  }
  return quorvex::bench::query_round_reply("Checking the cart (" + std::to_string(serial) + ").",
                                           "call_m" + std::to_string(serial), serial, bytes);
}

// A size line of /proc/<pid>/status ("VmRSS:", "VmHWM:"), in KiB.
// How many of the process's threads are named with `prefix` (the threads lent to turns: "turn-").
int threads_named(pid_t pid, const std::string& prefix) {
  int count = 0;
  std::error_code error;
  for (const fs::directory_entry& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name.rfind(prefix, 0) == 0) ++count;
  }
  return count;
}

long status_kib(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long kib = 0;
  while (status >> key) {
    if (key == name && status >> kib) return kib;
  }
  return 0;
}

struct Resident {
  long kib = 0;       // VmRSS
  long anon_kib = 0;  // RssAnon
};

// The slope in KiB a turn of the least-squares line through the samples' sizes against their turns; 0
// with fewer than two samples.
double least_squares_slope(const std::vector<std::pair<int, Resident>>& samples, long Resident::*size) {
  if (samples.size() < 2) return 0.0;
  double mean_turn = 0.0;
  double mean_size = 0.0;
  for (const auto& [turn, sample] : samples) {
    mean_turn += turn;
    mean_size += double(sample.*size);
  }
  mean_turn /= double(samples.size());
  mean_size /= double(samples.size());
  double covariance = 0.0;
  double variance = 0.0;
  for (const auto& [turn, sample] : samples) {
    covariance += (turn - mean_turn) * (double(sample.*size) - mean_size);
    variance += (turn - mean_turn) * (turn - mean_turn);
  }
  return variance > 0.0 ? covariance / variance : 0.0;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// {cpuSecondsMedian, requestBytesMedian, usPerByte (total CPU over total bytes)} of turns [from, to).
std::string turn_span(const std::vector<double>& cpu, const std::vector<double>& bytes, std::size_t from,
                      std::size_t to) {
  std::vector<double> span_cpu(cpu.begin() + from, cpu.begin() + to);
  std::vector<double> span_bytes(bytes.begin() + from, bytes.begin() + to);
  double cpu_total = 0;
  double bytes_total = 0;
  for (double value : span_cpu) cpu_total += value;
  for (double value : span_bytes) bytes_total += value;
  char text[200];
  std::snprintf(text, sizeof text, "{\"cpuSecondsMedian\":%.4f,\"requestBytesMedian\":%.0f,\"usPerByte\":%.4f}",
                median(span_cpu), median(span_bytes), bytes_total > 0 ? cpu_total / bytes_total * 1e6 : 0.0);
  return text;
}

// The resident size once the host has been idle a moment (the seal's store work done), after which
// BENCH_SAMPLE_COMMAND runs, if set, with the host still idle.
Resident idle_resident(pid_t pid, int turn) {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const Resident resident{status_kib(pid, "VmRSS:"), status_kib(pid, "RssAnon:")};
  if (const char* command = std::getenv("BENCH_SAMPLE_COMMAND")) {
    ::setenv("BENCH_HOST_PID", std::to_string(pid).c_str(), 1);
    ::setenv("BENCH_SAMPLE_TURN", std::to_string(turn).c_str(), 1);
    if (std::system(command) != 0) std::fprintf(stderr, "BENCH_SAMPLE_COMMAND failed at turn %d\n", turn);
  }
  return resident;
}

std::uintmax_t folder_bytes(const fs::path& folder) {
  std::uintmax_t total = 0;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
    if (entry.is_regular_file(ec)) total += entry.file_size(ec);
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const int turns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 400;
  const int chats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
  const std::size_t bytes = (argc > 3 ? std::max(1, std::atoi(argv[3])) : 4) * std::size_t(1024);
  const int rounds = argc > 4 ? std::max(0, std::atoi(argv[4])) : 1;

  LocalLlmProvider provider;
  // The turns run one after the other and a turn's requests too: the chooser counts them.
  std::atomic<int> serial{0};
  std::atomic<int> in_turn{0};
  std::mutex mutex;
  double turn_request_bytes = 0;  // the bodies of the running turn's requests
  provider.set_chooser([&](const ProviderRequest& request) {
    {
      std::lock_guard lock(mutex);
      turn_request_bytes += double(request.http.body.size());
    }
    return turn_script(in_turn++, bytes, rounds, ++serial);
  });

  quorvex::testing::TempDir workspace;
  fs::create_directories(workspace.path() / "src");
  std::ofstream(workspace.path() / "src" / "cart.ts")
      << "// cart total\nexport function cartTotal(lines) {\n  return lines.reduce((sum, l) => sum + l.price * l.qty, 0);\n}\n";
  std::ofstream(workspace.path() / "src" / "checkout.ts")
      << "// cart total at checkout\nimport { cartTotal } from './cart';\nexport const due = (lines) => cartTotal(lines);\n";
  const std::string folder = fs::canonical(workspace.path()).string();

  quorvex::testing::TestHostOptions options;
  options.wait = std::chrono::milliseconds(600'000);
  // Only the notices (the seal among them): a run of many turns would otherwise keep every feed line.
  options.keep_event = [](const Json& line) { return line.value("event", std::string()) == "vantor://host-turn-notify"; };
  // Another build's host, run by this bench, so that both hosts are measured the same way.
  if (const char* program = std::getenv("BENCH_HOST_PROGRAM")) options.program = program;
  quorvex::testing::TestHostProcess host(options);
  for (int chat = 0; chat < chats; ++chat) {
    host.call("vantor_chat_lane_bind",
              Json{{"request", {{"chatId", "chat-" + std::to_string(chat)}, {"folder", folder}}}});
  }
  host.call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder}}}});

  const Resident start = idle_resident(host.pid(), 0);
  std::printf("{\"turns\":0,\"chats\":%d,\"kib\":%zu,\"residentKiB\":%ld,\"anonKiB\":%ld}\n", chats, bytes / 1024,
              start.kib, start.anon_kib);
  std::fflush(stdout);
  const int every = std::max(1, turns / 10);
  std::size_t index = host.events().size();
  int completed = 0;
  std::vector<double> turn_cpu;    // the host's CPU seconds from a turn's start to the next turn's
  std::vector<double> turn_bytes;  // the bytes of each turn's requests
  ProcessCpuClock host_cpu(host.pid());
  double cpu_mark = host_cpu.seconds();
  std::optional<std::pair<int, Resident>> first_sample;  // the first tenth's sample: turns done, size
  std::vector<std::pair<int, Resident>> tenths;            // every tenth's sample, the first among them
  // Each turn whose requests were smaller than its chat's turn before: its conversation had reached the
  // wire cap and it opened from the stored thread. Sampled too.
  std::vector<std::pair<int, Resident>> cap_samples;
  for (int turn = 0; turn < turns; ++turn) {
    const std::string chat = "chat-" + std::to_string(turn % chats);
    in_turn = 0;
    {
      std::lock_guard lock(mutex);
      turn_request_bytes = 0;
    }
    host.call("vantor_host_chat_turn_start",
              quorvex::bench::bench_turn_start_request(
                  chat, "How is the cart total computed? (question " + std::to_string(turn + 1) + ")", folder,
                  provider.base_url()));
    for (;;) {
      std::optional<Json> line = host.event_at(index++);
      if (!line) {
        std::fprintf(stderr, "no seal for turn %d\n", turn + 1);
        return 1;
      }
      const Json& payload = (*line)["payload"];
      if ((*line)["event"] == "vantor://host-turn-notify" &&
          payload.value("action", std::string()) == "seal_host_turn") {
        if (payload["body"].value("status", std::string()) == "turn_complete") ++completed;
        break;
      }
    }
    // The seal goes out once the turn is stored; what the host does after it is counted in the next turn.
    const double cpu_now = host_cpu.seconds();
    turn_cpu.push_back(cpu_now - cpu_mark);
    cpu_mark = cpu_now;
    {
      std::lock_guard lock(mutex);
      turn_bytes.push_back(turn_request_bytes);
    }
    const std::size_t done = turn_bytes.size();
    if (done > std::size_t(chats) && turn_bytes[done - 1] < turn_bytes[done - 1 - chats]) {
      const Resident& sample = cap_samples.emplace_back(turn + 1, idle_resident(host.pid(), turn + 1)).second;
      std::printf("{\"turns\":%d,\"capTurn\":true,\"residentKiB\":%ld,\"anonKiB\":%ld}\n", turn + 1,
                  sample.kib, sample.anon_kib);
      std::fflush(stdout);
    }
    if ((turn + 1) % every == 0 || turn + 1 == turns) {
      const Resident sample = idle_resident(host.pid(), turn + 1);
      if (!first_sample) first_sample = std::make_pair(turn + 1, sample);
      tenths.emplace_back(turn + 1, sample);
      std::printf("{\"turns\":%d,\"residentKiB\":%ld,\"anonKiB\":%ld}\n", turn + 1, sample.kib, sample.anon_kib);
      std::fflush(stdout);
    }
  }
  // A sample's idle wait falls in the turn before it, whose CPU time it does not change.
  const Resident end = idle_resident(host.pid(), turns);
  const std::uintmax_t store_bytes = folder_bytes(host.app_paths().cache);
  // Past the first sample: the program's code and the stores' first pages are in by then.
  const int later_turns = first_sample ? turns - first_sample->first : 0;
  const Resident from = first_sample ? first_sample->second : start;
  const auto per_later_turn = [&](long grown) { return later_turns > 0 ? double(grown) / later_turns : 0.0; };
  const auto fitted_per_turn = [&](long Resident::*size) { return least_squares_slope(tenths, size); };
  const std::pair<int, Resident>* first_cap = cap_samples.empty() ? nullptr : &cap_samples.front();
  const std::pair<int, Resident>* last_cap = cap_samples.empty() ? nullptr : &cap_samples.back();
  const double anon_per_turn_between_caps =
      first_cap && last_cap->first > first_cap->first
          ? double(last_cap->second.anon_kib - first_cap->second.anon_kib) / (last_cap->first - first_cap->first)
          : 0.0;
  std::string cap_turns = "[";
  for (const auto& [turn, sample] : cap_samples) {
    if (cap_turns.size() > 1) cap_turns += ',';
    cap_turns += std::to_string(turn);
  }
  cap_turns += ']';
  std::printf("{\"summary\":true,\"turns\":%d,\"completed\":%d,\"chats\":%d,\"rounds\":%d,\"startKiB\":%ld,"
              "\"endKiB\":%ld,\"kibPerTurn\":%.1f,\"kibPerTurnAfterFirstSample\":%.1f,\"endAnonKiB\":%ld,"
              "\"anonKibPerTurnAfterFirstSample\":%.1f,\"kibPerTurnFitted\":%.2f,\"anonKibPerTurnFitted\":%.2f,"
              "\"capTurn\":%d,\"anonKibPerTurnAfterCap\":%.1f,\"capTurns\":%s,\"anonKibPerTurnBetweenCaps\":%.2f,"
              "\"peakKiB\":%ld,\"turnThreads\":%d,\"cacheFolderBytes\":%ju,"
              "\"firstTurns\":%s,\"lastTurns\":%s}\n",
              turns, completed, chats, rounds, start.kib, end.kib, double(end.kib - start.kib) / turns,
              per_later_turn(end.kib - from.kib), end.anon_kib, per_later_turn(end.anon_kib - from.anon_kib),
              fitted_per_turn(&Resident::kib), fitted_per_turn(&Resident::anon_kib),
              first_cap ? first_cap->first : 0,
              first_cap && turns > first_cap->first
                  ? double(end.anon_kib - first_cap->second.anon_kib) / (turns - first_cap->first)
                  : 0.0,
              cap_turns.c_str(), anon_per_turn_between_caps,
              status_kib(host.pid(), "VmHWM:"), threads_named(host.pid(), "turn-"), store_bytes,
              turn_span(turn_cpu, turn_bytes, 0, std::max<std::size_t>(1, turn_cpu.size() / 10)).c_str(),
              turn_span(turn_cpu, turn_bytes, turn_cpu.size() - std::max<std::size_t>(1, turn_cpu.size() / 10),
                        turn_cpu.size()).c_str());
  // Under a heap profiler, killing the host at idle counts every block it still holds as not freed.
  if (std::getenv("BENCH_KILL_HOST_AT_END")) ::kill(host.pid(), SIGKILL);
  host.close_and_wait();
  return completed == turns ? 0 : 1;
}
