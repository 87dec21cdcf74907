// The agent browser against puppeteer-core: the same page work, on the same system chromium,
// headless, each side in a child process of its own, in turn within one run.
//
//   (cd bench/browser-node && PUPPETEER_SKIP_DOWNLOAD=1 npm ci)
//   build/bench/agent_browser_bench [pairs=5] [elements=2000] [chromium=/usr/bin/chromium]
//
// The bench serves a generated page of `elements` elements on 127.0.0.1. Each side launches
// chromium with a fresh profile, opens the page and waits until it is ready, takes the
// accessibility snapshot, clicks the button the snapshot names ("Mark as read"), takes a JPEG
// screenshot of the viewport (quality 80, written to a file) and closes the browser. Three drivers
// take turns in every round:
//   tool    the agent's own actions (browser_tool_dispatch: inspect, click by [e#] ref, screenshot),
//           with the waits those actions make after every page change (its load and next frames, a
//           quiet document after a click);
//   client  the same steps made of the DevTools client's calls, waiting only for the load event;
//   puppeteer  puppeteer-core (bench/browser-node/drive_agent_work.mjs): launch, goto until load,
//           page.accessibility.snapshot(), elementHandle().click(), page.screenshot().
//
// Figures per driver: the wall time of the work (launch to closed browser, measured in the
// driver), the driver's CPU time over the work (its own process, all threads; node's module
// loading and our process start excluded), and the browser's CPU time (every process of the
// browser, reaped: this process is their subreaper, so nothing a browser leaves behind is lost),
// reported apart. The page's server checks that each run's click reached it.

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_child_process.h"
#include "browser/agent_browser.h"
#include "browser/cdp/cdp_page_connection.h"
#include "browser/cdp/cdp_targets.h"
#include "browser/launch/agent_browser_launch.h"
#include "browser/launch/agent_browser_process.h"
#include "browser/page/capture_page_snapshot.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "spread.h"
#include "support/base64.h"
#include "testing/local_http_server.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using quorvex::Err;
using quorvex::Result;
using quorvex::runtime::Task;
using namespace quorvex::browser;
using namespace quorvex::bench;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kButtonName = "Mark as read";
// The goal of the tool's and the client's wall time against puppeteer-core's, round by round (median).
constexpr double kWallGoal = 1.1;

// ---- the page ----

// A page of exactly `elements` elements (at least 32): a header with the button the drivers
// click, cards of twenty elements each (heading, text with a link, a list, a labelled field,
// buttons), and a footer of spans that makes up the count.
std::string bench_page(std::size_t elements) {
  elements = std::max<std::size_t>(elements, 32);
  constexpr std::size_t kSkeleton = 11;  // html head meta title style body header h1 button main script
  constexpr std::size_t kCard = 20;
  const std::size_t cards = (elements - kSkeleton - 1) / kCard;
  const std::size_t footer_spans = elements - kSkeleton - cards * kCard - 1;
  std::string html;
  html.reserve(elements * 90);
  html +=
      "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Agent browser bench</title>"
      "<style>body{font:14px sans-serif;margin:16px}article{border:1px solid #ccc;margin:8px 0;padding:8px}"
      "header{display:flex;gap:12px;align-items:center}</style></head><body><header><h1>Reading list</h1>"
      "<button id=\"mark\" type=\"button\">";
  html += kButtonName;
  html += "</button></header><main>";
  for (std::size_t i = 1; i <= cards; ++i) {
    const std::string n = std::to_string(i);
    html += "<article><h3>Item " + n + "</h3><p>Notes on item " + n +
            ", with <a href=\"#item-" + n + "\">a link to it</a>.</p><ul>";
    for (int k = 1; k <= 4; ++k) html += "<li>Point " + std::to_string(k) + " of item " + n + "</li>";
    html += "</ul><label for=\"f" + n + "\">Comment " + n + "</label><input id=\"f" + n +
            "\" type=\"text\"><button type=\"button\">Open item " + n + "</button><div>";
    for (int k = 1; k <= 6; ++k) html += "<span>tag" + std::to_string(k) + " </span>";
    html += "</div></article>";
  }
  html += "</main><footer>";
  for (std::size_t i = 0; i < footer_spans; ++i) html += "<span>end </span>";
  html +=
      "</footer><script>document.getElementById('mark').addEventListener('click', () => {"
      "document.body.dataset.marked = '1'; fetch('/clicked', {method: 'POST'}); });</script></body></html>";
  return html;
}

// ---- figures ----

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Width and height from a JPEG's first start-of-frame segment; 0 x 0 when it has none.
std::pair<int, int> jpeg_size(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t at = 2;
  while (at + 9 < bytes.size()) {
    if (static_cast<unsigned char>(bytes[at]) != 0xFF) return {0, 0};
    const unsigned char marker = static_cast<unsigned char>(bytes[at + 1]);
    const std::size_t length = (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
    if (marker >= 0xC0 && marker <= 0xC3) {
      const auto byte = [&](std::size_t i) { return static_cast<int>(static_cast<unsigned char>(bytes[i])); };
      return {(byte(at + 7) << 8) | byte(at + 8), (byte(at + 5) << 8) | byte(at + 6)};
    }
    at += 2 + length;
  }
  return {0, 0};
}

// ---- our drivers (child mode) ----

// Wall and CPU milliseconds of each step: {"launch": [wall, cpu], ...}.
struct StepClock {
  Json steps = Json::object();
  Clock::time_point mark = Clock::now();
  double cpu_mark = process_cpu_seconds();
  void step(const char* name) {
    const auto now = Clock::now();
    const double cpu = process_cpu_seconds();
    steps[name] = Json::array({std::chrono::duration<double, std::milli>(now - mark).count(), (cpu - cpu_mark) * 1000});
    mark = now;
    cpu_mark = cpu;
  }
};

// What a driver found: its steps' times, the snapshot's size and the screenshot's.
Json run_report(const StepClock& clock, const std::string& snapshot, const fs::path& screenshot) {
  const auto size = jpeg_size(screenshot);
  std::error_code ignored;
  Json report = Json::object();
  report["steps"] = clock.steps;
  report["snapshotLines"] = std::count(snapshot.begin(), snapshot.end(), '\n') + 1;
  report["screenshotBytes"] = fs::file_size(screenshot, ignored);
  report["screenshotSize"] = std::to_string(size.first) + "x" + std::to_string(size.second);
  return report;
}

AgentBrowserSettings bench_settings(const fs::path& data_dir, const std::string& chromium) {
  AgentBrowserSettings settings;
  settings.agent_data_dir = data_dir;
  settings.chrome_beta_candidates = {chromium};
  settings.headless = true;
  settings.no_sandbox = geteuid() == 0;
  return settings;
}

// The [e#] ref of the snapshot line that names the button: `[e7] button "Mark as read"`.
std::optional<std::string> button_ref(const std::string& snapshot) {
  const std::string wanted = "button \"" + std::string(kButtonName) + "\"";
  const std::size_t at = snapshot.find(wanted);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t open = snapshot.rfind('[', at);
  const std::size_t close = snapshot.find(']', open);
  if (open == std::string::npos || close == std::string::npos || close > at) return std::nullopt;
  return snapshot.substr(open + 1, close - open - 1);
}

Task<Result<LaunchedBrowser>> launch(AgentBrowserProcess& process, quorvex::runtime::CancellationToken cancel) {
  auto kind = co_await prepare_agent_browser_profile(process);
  if (!kind) co_return Err(kind);
  co_return co_await launch_agent_browser(process, *kind, std::move(cancel));
}

// The agent's actions, as the browser tool runs them for a chat.
Task<Result<Json>> drive_with_tool(AgentBrowser& browser, std::string url) {
  quorvex::runtime::CancellationToken cancel;
  StepClock clock;
  auto launched = co_await launch(browser.process(), cancel);
  if (!launched) co_return Err("launch: " + launched.error());
  clock.step("launch");

  BrowserActionRequest inspect;
  inspect.chat_key = "bench-chat";
  inspect.action = "inspect";
  inspect.url = url;
  auto opened = co_await browser_tool_dispatch(browser, inspect, cancel);
  if (!opened.ok) co_return Err("inspect: " + opened.error.value_or(opened.summary));
  clock.step("open+snapshot");
  auto ref = button_ref(opened.snapshot.value_or(""));
  if (!ref) co_return Err("no button ref in the snapshot:\n" + opened.snapshot.value_or(""));

  BrowserActionRequest click;
  click.chat_key = inspect.chat_key;
  click.action = "click";
  click.target = *ref;
  auto clicked = co_await browser_tool_dispatch(browser, click, cancel);
  if (!clicked.ok) co_return Err("click: " + clicked.error.value_or(clicked.summary));
  clock.step("click");

  BrowserActionRequest screenshot;
  screenshot.chat_key = inspect.chat_key;
  screenshot.action = "screenshot";
  auto shot = co_await browser_tool_dispatch(browser, screenshot, cancel);
  if (!shot.ok || !shot.screenshot_path) co_return Err("screenshot: " + shot.error.value_or(shot.summary));
  clock.step("screenshot");

  co_await close_agent_browser(browser.process());
  clock.step("close");
  co_return run_report(clock, *opened.snapshot, *shot.screenshot_path);
}

// Reads the page's events until its load event has come.
Task<quorvex::Status> wait_for_load(CdpPageConnection& page) {
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!page.loaded) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) co_return Err("the page did not load within 20 s");
    CdpSession* session = page.session();
    if (session == nullptr) co_return Err("the page's connection ended before its load");
    auto read = co_await session->read(left, page.cancel());
    if (read.kind == CdpRead::Kind::kMessage) {
      page.read_event(read.message);
    } else if (read.kind != CdpRead::Kind::kNothing) {
      co_return Err("the page's connection ended before its load");
    }
  }
  co_return quorvex::Status{};
}

// The same steps made of the DevTools client's calls, without the tool's waits after a page change.
Task<Result<Json>> drive_with_client(AgentBrowser& browser, std::string url, fs::path shot_path) {
  quorvex::runtime::CancellationToken cancel;
  StepClock clock;
  auto launched = co_await launch(browser.process(), cancel);
  if (!launched) co_return Err("launch: " + launched.error());
  clock.step("launch");

  auto page = co_await cdp_open_target(*launched, url, cancel);
  if (!page) co_return Err("open: " + page.error());
  auto loaded = co_await wait_for_load(**page);
  if (!loaded) co_return Err("open: " + loaded.error());
  clock.step("open");

  auto snapshot = co_await capture_page_snapshot(**page, launched->pipe, true);
  if (!snapshot) co_return Err("snapshot: " + snapshot.error());
  clock.step("snapshot");
  auto ref = button_ref(snapshot->text);
  if (!ref || !snapshot->element_refs.contains(*ref)) co_return Err("no button ref in the snapshot");

  const std::int64_t node = snapshot->element_refs.at(*ref);
  Json node_params = Json::object();
  node_params["backendNodeId"] = node;
  auto scrolled = co_await cdp_request(**page, "DOM.scrollIntoViewIfNeeded", node_params);
  if (!scrolled) co_return Err("click: " + scrolled.error());
  auto box = co_await cdp_request(**page, "DOM.getBoxModel", node_params);
  if (!box) co_return Err("click: " + box.error());
  const Json& quad = (*box)["model"]["content"];
  const double x = (quad[0].get<double>() + quad[2].get<double>() + quad[4].get<double>() + quad[6].get<double>()) / 4;
  const double y = (quad[1].get<double>() + quad[3].get<double>() + quad[5].get<double>() + quad[7].get<double>()) / 4;
  for (const char* type : {"mouseMoved", "mousePressed", "mouseReleased"}) {
    Json event{{"type", type}, {"x", x}, {"y", y}};
    if (std::string_view(type) != "mouseMoved") {
      event["button"] = "left";
      event["buttons"] = std::string_view(type) == "mousePressed" ? 1 : 0;
      event["clickCount"] = 1;
    }
    auto sent = co_await cdp_request(**page, "Input.dispatchMouseEvent", std::move(event));
    if (!sent) co_return Err("click: " + sent.error());
  }
  clock.step("click");

  Json shot_params = Json::object();
  shot_params["format"] = "jpeg";
  shot_params["quality"] = 80;
  auto shot = co_await cdp_request(**page, "Page.captureScreenshot", std::move(shot_params));
  if (!shot) co_return Err("screenshot: " + shot.error());
  auto bytes = quorvex::base64_decode((*shot)["data"].get<std::string>());
  if (!bytes || bytes->empty()) co_return Err("screenshot: no image");
  auto write = [shot_path, image = std::move(*bytes)] {
    std::ofstream out(shot_path, std::ios::binary | std::ios::trunc);
    out.write(image.data(), static_cast<std::streamsize>(image.size()));
    return static_cast<bool>(out);
  };
  auto written = co_await browser.runtime().run_blocking(std::move(write));
  if (!written) co_return Err("screenshot: could not write " + shot_path.string());
  clock.step("screenshot");

  co_await disconnect_page(**page);
  co_await close_agent_browser(browser.process());
  clock.step("close");
  co_return run_report(clock, snapshot->text, shot_path);
}

Task<void> drive_once(std::promise<Result<Json>>& done, std::shared_ptr<AgentBrowser> browser, std::string mode,
                      std::string url, fs::path shot_path) {
  if (mode == "tool") {
    done.set_value(co_await drive_with_tool(*browser, std::move(url)));
  } else {
    done.set_value(co_await drive_with_client(*browser, std::move(url), std::move(shot_path)));
  }
}

int drive(const std::string& mode, const std::string& url, const fs::path& work_dir, const std::string& chromium) {
  Result<Json> result = Err("not run");
  double work_cpu = 0;
  double wall_ms = 0;
  {
    quorvex::runtime::Runtime runtime;
    auto browser = std::make_shared<AgentBrowser>(runtime, bench_settings(work_dir / "data", chromium));
    const double cpu_before = process_cpu_seconds();
    const auto wall_before = Clock::now();
    std::promise<Result<Json>> done;
    auto future = done.get_future();
    runtime.spawn([&done, browser, mode, url, shot = work_dir / "capture.jpg"] {
      return drive_once(done, browser, mode, url, shot);
    });
    result = future.get();
    wall_ms = std::chrono::duration<double, std::milli>(Clock::now() - wall_before).count();
    work_cpu = process_cpu_seconds() - cpu_before;
    browser.reset();
  }
  if (!result) {
    std::fprintf(stderr, "%s driver failed: %s\n", mode.c_str(), result.error().c_str());
    return 1;
  }
  Json report = std::move(*result);
  report["side"] = mode;
  report["wallMs"] = wall_ms;
  report["cpuSeconds"] = work_cpu;
  report["processCpuSeconds"] = process_cpu_seconds();
  std::printf("%s\n", report.dump().c_str());
  return 0;
}

// ---- the comparison (parent mode) ----

// Every descendant this process was made subreaper of and has not reaped yet: reaped, waiting up
// to `patience` for the last ones to end; their CPU seconds summed.
double reap_orphans(std::chrono::seconds patience) {
  double cpu = 0;
  const auto until = Clock::now() + patience;
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t pid = wait4(-1, &status, WNOHANG, &usage);
    if (pid > 0) {
      cpu += cpu_seconds(usage);
      continue;
    }
    if (pid < 0 || Clock::now() >= until) return cpu;  // ECHILD: nothing is left
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

struct DriverRun {
  bool ok = false;
  double wall_ms = 0;
  double driver_cpu = 0;   // over the work, the driver's own process
  double browser_cpu = 0;  // every process of the browser
  Json report;
};

DriverRun run_driver(const char* name, const std::vector<std::string>& arguments,
                     quorvex::testing::LocalHttpServer& server) {
  const std::size_t clicks_before = server.request_count("/clicked");
  const ChildRun child = run_child(arguments);
  const double orphans_cpu = reap_orphans(std::chrono::seconds(10));
  DriverRun run;
  // The report is the last line of the driver's output.
  std::string_view output = child.output;
  while (!output.empty() && output.back() == '\n') output.remove_suffix(1);
  const std::size_t line_start = output.rfind('\n');
  const std::string_view line = output.substr(line_start == std::string_view::npos ? 0 : line_start + 1);
  run.report = Json::parse(line, nullptr, false);
  if (child.exit_code != 0 || !run.report.is_object()) {
    std::fprintf(stderr, "%s failed (exit %d): %s\n", name, child.exit_code, child.output.c_str());
    return run;
  }
  // The page's script posts its click without waiting; give the request a moment to be recorded.
  for (int i = 0; i < 100 && server.request_count("/clicked") == clicks_before; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (server.request_count("/clicked") != clicks_before + 1) {
    std::fprintf(stderr, "%s: the click did not reach the page\n", name);
    return run;
  }
  run.ok = true;
  run.wall_ms = run.report["wallMs"].get<double>();
  run.driver_cpu = run.report["cpuSeconds"].get<double>();
  run.browser_cpu = child.whole_cpu_seconds + orphans_cpu - run.report["processCpuSeconds"].get<double>();
  return run;
}

std::string load_average() {
  double loads[3] = {0, 0, 0};
  if (getloadavg(loads, 3) != 3) return "?";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", loads[0], loads[1], loads[2]);
  return text;
}

void print_spread(const char* what, const std::vector<double>& values, const char* unit) {
  const Spread s = spread_of(values);
  std::printf("  %-34s %9.3f / %9.3f / %9.3f %s\n", what, s.min, s.median, s.max, unit);
}

int compare(int pairs, std::size_t elements, const std::string& chromium) {
  const fs::path node_dir = fs::path(QUORVEX_SOURCE_DIR) / "bench" / "browser-node";
  if (!fs::exists(node_dir / "node_modules" / "puppeteer-core")) {
    std::fprintf(stderr, "puppeteer-core is missing: run `PUPPETEER_SKIP_DOWNLOAD=1 npm ci` in %s\n",
                 node_dir.c_str());
    return 2;
  }
  if (!fs::exists(chromium)) {
    std::fprintf(stderr, "no chromium at %s\n", chromium.c_str());
    return 2;
  }
  // Orphaned browser processes come to this process, so their CPU time is counted and nothing is
  // left running.
  prctl(PR_SET_CHILD_SUBREAPER, 1);

  quorvex::testing::LocalHttpServer server;
  const std::string page = bench_page(elements);
  server.route("GET", "/page", [&page](const quorvex::testing::RecordedRequest&,
                                       quorvex::testing::HttpResponseWriter& out) {
    out.respond(200, page, "text/html; charset=utf-8");
  });
  server.route("*", "/clicked", [](const quorvex::testing::RecordedRequest&,
                                   quorvex::testing::HttpResponseWriter& out) { out.respond(204, ""); });
  const std::string url = server.url("/page");

  const fs::path work = fs::temp_directory_path() / ("agent-browser-bench-" + std::to_string(getpid()));
  fs::create_directories(work);
  struct RemovedAtEnd {  // the runs' profiles and captures go, also when a run fails
    fs::path path;
    ~RemovedAtEnd() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } work_folder{work};
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  std::printf("page: %zu elements, %zu bytes at %s; chromium %s; %d rounds of tool, client, puppeteer-core\n",
              elements, page.size(), url.c_str(), chromium.c_str(), pairs);
  std::printf("load before: %s\n", load_average().c_str());

  const char* names[] = {"tool", "client", "puppeteer"};
  std::vector<double> wall[3], driver_cpu[3], browser_cpu[3];
  std::vector<double> wall_ratio[2], cpu_ratio[2];
  std::map<std::string, std::vector<double>> step_wall[3], step_cpu[3];
  for (int round = 0; round < pairs; ++round) {
    DriverRun runs[3];
    for (int side = 0; side < 3; ++side) {
      const fs::path dir = work / (std::to_string(round) + "-" + names[side]);
      fs::create_directories(dir);
      std::vector<std::string> arguments =
          side < 2 ? std::vector<std::string>{self, "--drive", names[side], url, dir.string(), chromium}
                   : std::vector<std::string>{"node", (node_dir / "drive_agent_work.mjs").string(), url,
                                              std::string(kButtonName), (dir / "capture.jpg").string(), chromium};
      runs[side] = run_driver(names[side], arguments, server);
      if (!runs[side].ok) return 1;
      if (side == 2) {
        const auto size = jpeg_size(dir / "capture.jpg");
        runs[side].report["screenshotSize"] = std::to_string(size.first) + "x" + std::to_string(size.second);
      }
      for (const auto& [step, figures] : runs[side].report["steps"].items()) {
        step_wall[side][step].push_back(figures[0].get<double>());
        step_cpu[side][step].push_back(figures[1].get<double>());
      }
      wall[side].push_back(runs[side].wall_ms);
      driver_cpu[side].push_back(runs[side].driver_cpu);
      browser_cpu[side].push_back(runs[side].browser_cpu);
      std::printf("round %d %-9s wall %7.1f ms, driver CPU %6.3f s, browser CPU %6.3f s; %s\n", round + 1,
                  names[side], runs[side].wall_ms, runs[side].driver_cpu, runs[side].browser_cpu,
                  runs[side].report.dump().c_str());
    }
    for (int side = 0; side < 2; ++side) {
      wall_ratio[side].push_back(runs[side].wall_ms / runs[2].wall_ms);
      cpu_ratio[side].push_back(runs[side].driver_cpu / runs[2].driver_cpu);
    }
  }
  std::printf("load after: %s\n", load_average().c_str());
  std::printf("min / median / max over %d rounds:\n", pairs);
  for (int side = 0; side < 3; ++side) {
    std::printf(" %s\n", names[side]);
    print_spread("wall", wall[side], "ms");
    print_spread("driver CPU", driver_cpu[side], "s");
    print_spread("browser CPU", browser_cpu[side], "s");
    for (const auto& [step, walls] : step_wall[side]) {
      std::printf("  step %-14s median wall %7.1f ms, driver CPU %6.1f ms\n", step.c_str(), spread_of(walls).median,
                  spread_of(step_cpu[side][step]).median);
    }
  }
  for (int side = 0; side < 2; ++side) {
    const Spread w = spread_of(wall_ratio[side]);
    const Spread c = spread_of(cpu_ratio[side]);
    std::printf(" %s / puppeteer-core: wall %.3f / %.3f / %.3f (goal <= %.1f: %s), driver CPU %.3f / %.3f / %.3f "
                "(goal <= 1: %s)\n",
                names[side], w.min, w.median, w.max, kWallGoal, w.median <= kWallGoal ? "ok" : "OVER", c.min, c.median,
                c.max, c.median <= 1.0 ? "ok" : "OVER");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 6 && std::string(argv[1]) == "--drive") return drive(argv[2], argv[3], argv[4], argv[5]);
  if (argc >= 2 && std::string(argv[1]) == "--page") {  // the page alone, to serve it for a profile of one driver
    std::fputs(bench_page(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2000).c_str(), stdout);
    return 0;
  }
  const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::size_t elements = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2000;
  const std::string chromium = argc > 3 ? argv[3] : "/usr/bin/chromium";
  return compare(pairs, elements, chromium);
}
