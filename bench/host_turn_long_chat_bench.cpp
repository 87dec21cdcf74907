// A window turn's own cost in chats of many stored turns: the real core in the headless test host
// (build/quorvex-test-host) on a home whose brain store already holds one chat of `stored` turns, written
// directly (ten turns stored through the API, then copied row for row under new ids, as
// brain_bench_store.h fills its stores), each turn about 3.6 KB of user text and reply, so that the
// previous-turns block the history budget keeps (96,000 estimated tokens) holds the newest hundred or so of
// them whatever the chat's length. The host is started on that home and runs `turns` turns on the chat
// against the local provider on 127.0.0.1, as the window bench's turns go: a read of a file, an edit of that
// file (answered as the window answers its approval), then a closing text. The edit changes what the read
// seated, so no turn continues the chat's cached exchange: each opens from the stored thread. The host's CPU
// time (every thread's run time from /proc/<pid>/task/*/schedstat) is read at each seal.
//
// Each line is one chat length: the median and the mean of the host's CPU per turn over the turns after the
// first two (warm-up), with the median bytes of a turn's requests. `pairs` runs every length that many times,
// the lengths interleaved (100, 250, 500, 1000, 100, 250, ...), each on a fresh home with a fresh host. The
// load average is printed before and after. BENCH_HOST_PROGRAM names another build's test host.
//
//   build/bench/host_turn_long_chat_bench [lengths=100,250,500,1000] [turns=12] [pairs=1]
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "brain/history_store.h"
#include "brain/turn_upsert.h"
#include "paths/brain_paths.h"
#include "support/json.h"
#include "testing/local_llm_provider.h"
#include "testing/temp_dir.h"
#include "testing/test_host_process.h"

#include "brain_bench_store.h"
#include "host_turn_bench_exchange.h"
#include "process_cpu_clock.h"

namespace {

using quorvex::Json;
using quorvex::bench::ProcessCpuClock;
using quorvex::testing::LocalLlmProvider;
using quorvex::testing::ProviderRequest;
using quorvex::testing::ReplyScript;
namespace fs = std::filesystem;

constexpr int kTemplateTurns = 10;

// A stored window turn: the user's ask and a reply of about 3.4 KB.
Json long_turn(int index) {
  const std::string n = std::to_string(index);
  const std::string stamp = "2026-12-17T10:00:00.000+00:00";
  std::string reply = "Answer " + n + ": ";
  while (reply.size() < 3400) reply += "the cart line sums its price times its quantity, then the total adds them; ";
  const Json events = Json::array(
      {Json{{"id", "seed-" + n + "-user"}, {"type", "message"}, {"role", "user"},
            {"content", "How is cart line " + n + " computed, and where does it go?"}, {"createdAt", stamp}},
       Json{{"id", "seed-" + n + "-reply"}, {"type", "message"}, {"role", "assistant"}, {"content", reply},
            {"createdAt", stamp}}});
  return {{"id", "seed-" + n},
          {"userMessage", {{"role", "user"}, {"content", "How is cart line " + n + " computed?"}}},
          {"startedAt", stamp},
          {"completedAt", stamp},
          {"model", "vendor/bench-model"},
          {"rawEvents", events},
          {"metadata", {{"hostTurn", true}}}};
}

// The chat `thread` with `turns` stored turns (a multiple of ten) in the store at `path`.
void fill_chat(const fs::path& path, const std::string& thread, int turns) {
  const std::string seed = "bench-seed";
  {
    auto store = quorvex::bench::open_bench_store(path);
    for (int index = 0; index < kTemplateTurns; ++index)
      quorvex::bench::check(quorvex::brain::upsert_brain_turn(*store, seed, long_turn(index)), "upsert");
  }
  auto store = quorvex::bench::open_bench_store(path);
  auto db = store->writer();
  if (!db.ok()) quorvex::bench::fail(db.error());
  quorvex::sqlite::Transaction fill(*db, quorvex::sqlite::TransactionMode::kImmediate);
  quorvex::bench::check(fill.begun(), "begin");
  quorvex::bench::ThreadCopier copier(*db);
  for (int block = 0; block * kTemplateTurns < turns; ++block)
    copier.copy(seed, thread, "-b" + std::to_string(block), std::int64_t{block} * kTemplateTurns);
  quorvex::bench::check(db->exec("DELETE FROM threads WHERE id = 'bench-seed'"), "drop the seed");
  quorvex::bench::check(fill.commit(), "commit");
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The reply to request `request` (from 0) of a turn: the read, the edit, then the closing text.
ReplyScript turn_script(int request, int serial) {
  const std::string n = std::to_string(serial);
  if (request == 0) {
    return ReplyScript()
        .text("Reading the cart.")
        .tool_call(0, "call_r" + n, "read_file", Json{{"path", "src/cart.ts"}}.dump())
        .finish("tool_calls")
        .usage({{"prompt_tokens", 1000}, {"completion_tokens", 20}, {"total_tokens", 1020}})
        .done();
  }
  if (request == 1) {
    const Json edit = {{"path", "src/cart.ts"},
                       {"exact_text_to_replace", "// marker " + std::to_string(serial - 1)},
                       {"replacement_text", "// marker " + n}};
    return ReplyScript()
        .text("Marking it.")
        .tool_call(0, "call_e" + n, "files_make_edits", Json{{"edits", Json::array({edit})}}.dump())
        .finish("tool_calls")
        .usage({{"prompt_tokens", 1000}, {"completion_tokens", 20}, {"total_tokens", 1020}})
        .done();
  }
  return ReplyScript()
      .text("The total sums each line (answer " + n + ").")
      .finish("stop")
      .usage({{"prompt_tokens", 1000}, {"completion_tokens", 20}, {"total_tokens", 1020}})
      .done();
}

struct Run {
  double median_ms = 0;
  double mean_ms = 0;
  double children_ms = 0;  // the mean CPU of the programs it ran and waited for (checks, probes, their jails)
  double request_bytes = 0;
  int completed = 0;
};

Run run_length(int stored, int turns) {
  LocalLlmProvider provider;
  std::atomic<int> in_turn{0};
  std::atomic<int> serial{0};
  std::mutex mutex;
  double turn_bytes = 0;
  provider.set_chooser([&](const ProviderRequest& request) {
    {
      std::lock_guard lock(mutex);
      turn_bytes += double(request.http.body.size());
    }
    return turn_script(in_turn++, serial.load());
  });

  quorvex::testing::TempDir home;
  const fs::path runtime = home.path() / "run";
  fs::create_directories(runtime);
  const fs::path project = home.path() / "projects" / "shop";
  fs::create_directories(project / "src");
  std::ofstream(project / "src" / "cart.ts")
      << "// marker 0\nexport function cartTotal(lines) {\n  return lines.reduce((sum, l) => sum + l.price * l.qty, 0);\n}\n";
  const std::string folder = fs::canonical(project).string();
  const std::string chat = "long-chat";

  quorvex::testing::TestHostOptions options = quorvex::testing::options_for_home(home.path(), runtime);
  options.wait = std::chrono::milliseconds(600'000);
  options.keep_event = [](const Json& line) {
    const std::string event = line.value("event", std::string());
    return event == "vantor://host-turn-notify" || event == "vantor://host-turn-request";
  };
  if (const char* program = std::getenv("BENCH_HOST_PROGRAM")) options.program = program;
  {
    // A first host makes the folder's store where the app keeps it; the chat is written into it directly.
    quorvex::testing::TestHostProcess first(options);
    first.call("vantor_chat_lane_bind", Json{{"request", {{"chatId", chat}, {"folder", folder}}}});
    auto path = quorvex::paths::workspace_history_db_path(first.app_paths(), folder);
    if (!path.ok()) quorvex::bench::fail(path.error());
    first.close_and_wait();
    fill_chat(*path, chat, stored);
  }
  quorvex::testing::TestHostProcess host(options);
  host.call("vantor_chat_lane_bind", Json{{"request", {{"chatId", chat}, {"folder", folder}}}});
  host.call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder}}}});

  ProcessCpuClock cpu(host.pid());
  double mark = cpu.seconds();
  std::vector<double> cpu_ms;
  std::vector<double> children_ms;
  double children_mark = quorvex::bench::waited_children_cpu_seconds(host.pid());
  std::vector<double> bytes;
  Run run;
  std::size_t index = host.events().size();
  for (int turn = 0; turn < turns; ++turn) {
    in_turn = 0;
    serial = turn + 1;
    {
      std::lock_guard lock(mutex);
      turn_bytes = 0;
    }
    host.call("vantor_host_chat_turn_start",
              quorvex::bench::bench_turn_start_request(chat, "Mark the cart (" + std::to_string(turn + 1) + ").",
                                                       folder, provider.base_url()));
    for (;;) {
      std::optional<Json> line = host.event_at(index++);
      if (!line) quorvex::bench::fail("no seal for turn " + std::to_string(turn + 1));
      const Json& payload = (*line)["payload"];
      if ((*line)["event"] == "vantor://host-turn-request") {
        if (payload.value("action", std::string()) == "host_turn_file_edit_approval") {
          host.send_call("vantor_host_turn_reply",
                         {{"request", {{"requestId", payload.value("requestId", Json())},
                                       {"payload", {{"ok", true}, {"approved", true}}}}}});
        }
        continue;
      }
      if (payload.value("action", std::string()) == "seal_host_turn") {
        if (payload["body"].value("status", std::string()) == "turn_complete") ++run.completed;
        break;
      }
    }
    const double now = cpu.seconds();
    cpu_ms.push_back((now - mark) * 1000);
    mark = now;
    const double children_now = quorvex::bench::waited_children_cpu_seconds(host.pid());
    children_ms.push_back((children_now - children_mark) * 1000);
    children_mark = children_now;
    std::lock_guard lock(mutex);
    bytes.push_back(turn_bytes);
  }
  host.close_and_wait();
  const std::size_t skip = cpu_ms.size() > 4 ? 2 : 0;
  std::vector<double> later(cpu_ms.begin() + static_cast<std::ptrdiff_t>(skip), cpu_ms.end());
  double total = 0;
  for (double value : later) total += value;
  run.median_ms = median(later);
  run.mean_ms = later.empty() ? 0 : total / double(later.size());
  run.request_bytes = median(bytes);
  double children_total = 0;
  for (std::size_t turn = skip; turn < children_ms.size(); ++turn) children_total += children_ms[turn];
  run.children_ms = later.empty() ? 0 : children_total / double(later.size());
  return run;
}

std::vector<int> parse_lengths(const std::string& text) {
  std::vector<int> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    const int value = std::atoi(item.c_str());
    if (value > 0) out.push_back((value + kTemplateTurns - 1) / kTemplateTurns * kTemplateTurns);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<int> lengths = parse_lengths(argc > 1 ? argv[1] : "100,250,500,1000");
  const int turns = argc > 2 ? std::max(3, std::atoi(argv[2])) : 12;
  const int pairs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
  std::printf("{\"loadBefore\":\"%s\"}\n", load_average().c_str());
  std::fflush(stdout);
  bool all = true;
  for (int pair = 0; pair < pairs; ++pair) {
    for (const int stored : lengths) {
      const Run run = run_length(stored, turns);
      all = all && run.completed == turns;
      std::printf("{\"pair\":%d,\"storedTurns\":%d,\"turns\":%d,\"completed\":%d,\"hostCpuMsPerTurnMedian\":%.1f,"
                  "\"hostCpuMsPerTurnMean\":%.1f,\"childrenCpuMsPerTurnMean\":%.1f,\"requestBytesPerTurn\":%.0f,"
                  "\"load\":\"%s\"}\n",
                  pair + 1, stored, turns, run.completed, run.median_ms, run.mean_ms, run.children_ms, run.request_bytes,
                  load_average().c_str());
      std::fflush(stdout);
    }
  }
  std::printf("{\"loadAfter\":\"%s\"}\n", load_average().c_str());
  return all ? 0 : 1;
}
