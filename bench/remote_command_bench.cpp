// Remote Control end to end: the real core in the headless test host, with Remote Control enabled
// against the test broker on 127.0.0.1, answers commands a phone sends through the broker. Prints
// the round trip (phone sends, result arrives at the broker) of read_files on a 1 MB file and of
// `execute` of `echo`, the throughput of an execute whose command writes 40 MB, and the largest gap
// between the desktop's heartbeat pings while 50 commands run at once.
//
//   build/bench/remote_command_bench [rounds=50] [megabytes=40] [parallel=50]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/json.h"
#include "testing/test_broker.h"
#include "testing/test_host_process.h"

namespace {

using quorvex::Json;
using quorvex::testing::TestBroker;
using quorvex::testing::TestHostProcess;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kHeartbeatMs = 5000;

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The value at that fraction of the sorted values (nearest rank).
double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(std::ceil(fraction * double(values.size())));
  return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

bool fail(const std::string& why) {
  std::fprintf(stderr, "remote_command_bench: %s\n", why.c_str());
  return false;
}

struct Bench {
  TestBroker broker{{.heartbeat_interval_ms = kHeartbeatMs}};
  TestHostProcess host;
  std::string folder;

  bool start() {
    const auto project = host.home() / "project";
    std::filesystem::create_directories(project);
    folder = std::filesystem::canonical(project).string();
    std::ofstream(project / "big.txt") << std::string(1024 * 1024 - 1, 'r') << '\n';
    const auto opened = host.call("vantor_desk_open_folder", Json{{"request", {{"folder", folder}}}});
    if (!opened || !(*opened).value("ok", false)) return fail("the folder did not open: " + quorvex::testing::answer_error(opened));
    const Json config{{"tunnelId", "bench-tunnel"}, {"deviceName", "Bench"}, {"deviceSecret", "bench-device"},
                      {"brokerUrl", broker.cli_url()}, {"brokerSecret", nullptr}, {"platform", "linux"}};
    const auto enabled = host.call("gateway_set_enabled", Json{{"enabled", true}, {"config", config}});
    if (!enabled || !(*enabled).value("ok", false)) return fail("Remote Control did not start: " + quorvex::testing::answer_error(enabled));
    if (!broker.wait_for_desktop(20s)) return fail("the desktop never said hello");
    if (!broker.next_desktop_message("ping", 20s)) return fail("the desktop never pinged");
    return true;
  }

  Json payload(const std::string& type, Json fields) const {
    fields["type"] = type;
    fields["windowLabel"] = "main";
    fields["workspaceRootPath"] = folder;
    return fields;
  }

  // Round trips of one command, in milliseconds; empty when one failed.
  std::vector<double> round_trips(const Json& command, int rounds, std::size_t least_text) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
      const auto sent = Clock::now();
      const Json result = broker.command(command, 60s);
      const auto back = Clock::now();
      if (result.value("type", "") != "done" || result.value("text", "").size() < least_text) {
        fail(command["type"].get<std::string>() + " answered " + result.dump().substr(0, 300));
        return {};
      }
      times.push_back(ms_between(sent, back));
    }
    return times;
  }
};

void print_round_trips(const char* what, const std::vector<double>& times) {
  std::printf("%-34s p50 %8.2f ms  p99 %8.2f ms  (%zu rounds)\n", what, percentile(times, 0.5), percentile(times, 0.99),
              times.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
  const int megabytes = argc > 2 ? std::atoi(argv[2]) : 40;
  const int parallel = argc > 3 ? std::atoi(argv[3]) : 50;

  Bench bench;
  if (!bench.start()) return 1;

  const auto reads = bench.round_trips(bench.payload("read_files", {{"path", "big.txt"}}), rounds, 1024 * 1024);
  if (reads.empty()) return 1;
  print_round_trips("read_files, 1 MB file", reads);

  const auto echoes = bench.round_trips(bench.payload("execute", {{"command", "echo remote-bench"}}), rounds, 1);
  if (echoes.empty()) return 1;
  print_round_trips("execute echo", echoes);

  // The output pump, once with the output written as fast as the command can (the session keeps a
  // bounded head and tail, so most of it is passed over), once paced at 256 KiB every 100 ms, the
  // pump's own pace. The output is lines of 64 bytes; the terminal writes each line feed as two bytes.
  const std::string line = "yes 0123456789012345678901234567890123456789012345678901234567890";
  const std::string burst = line + " | head -c " + std::to_string(megabytes * 1024LL * 1024);
  const std::string paced = "for i in $(seq " + std::to_string(megabytes * 4) + "); do " + line +
                            " | head -c 262144; sleep 0.1; done";
  for (const auto& [name, writer] : {std::pair{"burst", burst}, std::pair{"paced", paced}}) {
    const auto pump_start = Clock::now();
    const std::string pump_id = bench.broker.send_command(bench.payload("execute", {{"command", writer}}));
    const auto pumped = bench.broker.wait_result(pump_id, 600s);
    const double pump_seconds = ms_between(pump_start, Clock::now()) / 1000;
    if (!pumped || pumped->value("type", "") != "done") {
      fail("the output pump's execute answered " + (pumped ? pumped->dump().substr(0, 300) : std::string("nothing")));
      return 1;
    }
    const auto outputs = bench.broker.outputs(pump_id);
    std::size_t streamed = 0;
    for (const auto& text : outputs) streamed += text.size();
    const double streamed_mb = double(streamed) / (1024 * 1024);
    std::printf("execute output pump, %d MB %s   %.1f MB streamed in %zu output responses in %.2f s: %.1f MB/s "
                "(result text %.2f MB)\n",
                megabytes, name, streamed_mb, outputs.size(), pump_seconds, streamed_mb / pump_seconds,
                double(pumped->value("text", "").size()) / (1024 * 1024));
  }

  // Heartbeats while `parallel` commands run at once: each writes a line every 200 ms for 12 s.
  const auto before = bench.broker.desktop_received("ping").size();
  const auto load_start = Clock::now();
  std::vector<std::string> ids;
  for (int i = 0; i < parallel; ++i) {
    const std::string slow = "for i in $(seq 60); do echo load-" + std::to_string(i) + "-$i; sleep 0.2; done";
    ids.push_back(bench.broker.send_command(bench.payload("execute", {{"command", slow}})));
  }
  int done = 0;
  for (const auto& id : ids) {
    const auto result = bench.broker.wait_result(id, 120s);
    if (result && result->value("type", "") == "done") ++done;
  }
  const auto load_end = Clock::now();
  auto pings = bench.broker.desktop_received("ping");
  double largest_gap = 0;
  int pings_during = 0;
  for (std::size_t i = std::max<std::size_t>(before, 1); i < pings.size(); ++i) {
    if (pings[i].at < load_start || pings[i - 1].at > load_end) continue;
    ++pings_during;
    largest_gap = std::max(largest_gap, ms_between(pings[i - 1].at, pings[i].at));
  }
  std::printf("heartbeat, %d commands at once      %d done in %.1f s; %d pings, largest gap %.0f ms (interval %d ms)\n",
              parallel, done, ms_between(load_start, load_end) / 1000, pings_during, largest_gap, kHeartbeatMs);

  bench.host.call("gateway_set_enabled", Json{{"enabled", false}});
  bench.host.close_and_wait();
  return 0;
}
