// The agent browser's DevTools client against puppeteer-core, both driving Debian's chromium
// (headless) through the same page work: open a 2,000-element page and wait for its load, take the
// full accessibility tree, click a button, take a JPEG screenshot, close the page. The browser's
// start is not timed; wall and CPU time of the driving process are. Runs alternate (ours,
// puppeteer-core, ours, ...), and each pair gives a ratio.
//
//   (cd bench/browser-node && PUPPETEER_SKIP_DOWNLOAD=1 npm ci)
//   build/bench/agent_browser_page_bench [pairs=5] [iterations=5]

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "bench_child_process.h"
#include "spread.h"
#include "browser/cdp/cdp_page_connection.h"
#include "browser/cdp/cdp_targets.h"
#include "browser/launch/agent_browser_launch.h"
#include "browser/launch/agent_browser_process.h"
#include "runtime/runtime.h"
#include "support/base64.h"
#include "support/json.h"
#include "testing/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using namespace quorvex;
using namespace quorvex::browser;

struct RunFigures {
  double wall_ms = 0;
  double cpu_ms = 0;
  std::size_t nodes = 0;
  std::int64_t clicks = 0;
  std::size_t jpeg_bytes = 0;
  std::string error;
};

std::string two_thousand_element_page() {
  std::string html =
      "<!doctype html><html><head><title>Two thousand nodes</title></head><body>"
      "<button id=\"target\" onclick=\"window.clicks=(window.clicks||0)+1\">Target</button>"
      "<script>window.clicks=0</script>";
  for (int i = 0; i < 400; ++i) {
    const std::string n = std::to_string(i);
    html += "<section><h3>Item " + n + "</h3><p>Text of item " + n + " with <a href=\"#i" + n +
            "\">a link</a>.</p><button>Act " + n + "</button></section>";
  }
  return html + "</body></html>";
}

// One iteration of the page work through our client.
runtime::Task<Status> drive_once(const LaunchedBrowser& browser, const std::string& url, RunFigures& figures) {
  runtime::CancellationToken cancel;
  auto opened = co_await cdp_open_target(browser, url, cancel);
  if (!opened) co_return Err(opened);
  CdpPageConnection& page = **opened;
  // puppeteer-core gives every new page an 800 x 600 viewport; so does this side.
  Json viewport = Json::object();
  viewport["width"] = 800;
  viewport["height"] = 600;
  viewport["deviceScaleFactor"] = 1;
  viewport["mobile"] = false;
  auto sized = co_await cdp_request(page, "Emulation.setDeviceMetricsOverride", std::move(viewport));
  if (!sized) co_return Err(sized);
  while (!page.loaded) co_await pump_page_events(page, 10ms);

  auto tree = co_await cdp_request(page, "Accessibility.getFullAXTree");
  if (!tree) co_return Err(tree);
  if (const Json* nodes = array_member(*tree, "nodes")) figures.nodes = nodes->size();

  Json where_params = Json::object();
  where_params["expression"] =
      "(() => { const r = document.querySelector('#target').getBoundingClientRect();"
      " return {x: r.x + r.width / 2, y: r.y + r.height / 2}; })()";
  where_params["returnByValue"] = true;
  auto where = co_await cdp_request(page, "Runtime.evaluate", std::move(where_params));
  if (!where) co_return Err(where);
  const Json point = (*where)["result"]["value"];
  for (const std::string type : {"mousePressed", "mouseReleased"}) {
    Json mouse = Json::object();
    mouse["type"] = type;
    mouse["x"] = point.value("x", 0.0);
    mouse["y"] = point.value("y", 0.0);
    mouse["button"] = "left";
    mouse["clickCount"] = 1;
    auto pressed = co_await cdp_request(page, "Input.dispatchMouseEvent", std::move(mouse));
    if (!pressed) co_return Err(pressed);
  }
  Json clicks_params = Json::object();
  clicks_params["expression"] = "window.clicks";
  clicks_params["returnByValue"] = true;
  auto clicks = co_await cdp_request(page, "Runtime.evaluate", std::move(clicks_params));
  if (!clicks) co_return Err(clicks);
  figures.clicks = (*clicks)["result"].value("value", std::int64_t{0});

  Json shot_params = Json::object();
  shot_params["format"] = "jpeg";
  shot_params["quality"] = 80;
  auto shot = co_await cdp_request(page, "Page.captureScreenshot", std::move(shot_params));
  if (!shot) co_return Err(shot);
  const auto jpeg = base64_decode(string_member(*shot, "data"));
  figures.jpeg_bytes = jpeg ? jpeg->size() : 0;
  co_await close_page(page);
  co_return Status{};
}

RunFigures run_ours(const std::filesystem::path& data, const std::string& url, int iterations) {
  RunFigures figures;
  runtime::Runtime runtime;
  AgentBrowserSettings settings;
  settings.agent_data_dir = data;
  settings.chrome_beta_candidates = {"/usr/bin/chromium"};
  settings.headless = true;
  settings.no_sandbox = ::geteuid() == 0;
  AgentBrowserProcess process(runtime, settings);
  std::promise<void> done;
  runtime.spawn([&]() -> runtime::Task<void> {
    auto launched = co_await launch_agent_browser(process, AgentBrowserKind::kChromeBeta, runtime::CancellationToken());
    if (!launched) {
      figures.error = launched.error();
    } else {
      const double cpu_before = quorvex::bench::process_cpu_seconds();
      const auto wall_before = std::chrono::steady_clock::now();
      for (int i = 0; i < iterations && figures.error.empty(); ++i) {
        auto driven = co_await drive_once(*launched, url, figures);
        if (!driven) figures.error = driven.error();
      }
      figures.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall_before).count();
      figures.cpu_ms = (quorvex::bench::process_cpu_seconds() - cpu_before) * 1000;
      co_await close_agent_browser(process);
    }
    done.set_value();
  });
  done.get_future().wait();
  return figures;
}

RunFigures run_puppeteer(const std::string& url, int iterations) {
  RunFigures figures;
  const std::string script = std::string(QUORVEX_SOURCE_DIR) + "/bench/browser-node/drive_page.mjs";
  std::vector<std::string> command{"node", script, url, std::to_string(iterations)};
  if (::geteuid() == 0) command.emplace_back("no-sandbox");
  const auto child = quorvex::bench::run_child(command);
  auto parsed = parse_json(child.output);
  if (child.exit_code != 0 || !parsed || !parsed->is_object()) {
    figures.error = "puppeteer-core run failed: " + child.output;
    return figures;
  }
  figures.wall_ms = parsed->value("wall_ms", 0.0);
  figures.cpu_ms = parsed->value("cpu_ms", 0.0);
  figures.nodes = parsed->value("nodes", std::size_t{0});
  figures.clicks = parsed->value("clicks", std::int64_t{0});
  figures.jpeg_bytes = parsed->value("jpeg_bytes", std::size_t{0});
  return figures;
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 5;
  const int iterations = argc > 2 ? std::atoi(argv[2]) : 5;
  quorvex::testing::TempDir dir;
  const auto page = dir.path() / "page.html";
  std::ofstream(page) << two_thousand_element_page();
  const std::string url = "file://" + page.string();

  std::printf("agent browser page work: %d pairs of %d iterations; load before: %s\n", pairs, iterations,
              load_average().c_str());
  std::vector<double> wall_ratios;
  std::vector<double> cpu_ratios;
  for (int pair = 0; pair < pairs; ++pair) {
    const auto ours = run_ours(dir.path() / ("data-" + std::to_string(pair)), url, iterations);
    const auto theirs = run_puppeteer(url, iterations);
    if (!ours.error.empty() || !theirs.error.empty()) {
      std::fprintf(stderr, "run failed: %s %s\n", ours.error.c_str(), theirs.error.c_str());
      return 1;
    }
    std::printf("pair %d: ours %.0f ms wall %.0f ms cpu (%zu ax nodes, %lld click, %zu jpeg bytes); "
                "puppeteer-core %.0f ms wall %.0f ms cpu (%zu ax nodes, %lld click, %zu jpeg bytes)\n",
                pair, ours.wall_ms, ours.cpu_ms, ours.nodes, static_cast<long long>(ours.clicks), ours.jpeg_bytes,
                theirs.wall_ms, theirs.cpu_ms, theirs.nodes, static_cast<long long>(theirs.clicks), theirs.jpeg_bytes);
    wall_ratios.push_back(ours.wall_ms / theirs.wall_ms);
    cpu_ratios.push_back(ours.cpu_ms / theirs.cpu_ms);
  }
  const auto wall = quorvex::bench::spread_of(wall_ratios);
  const auto cpu = quorvex::bench::spread_of(cpu_ratios);
  std::printf("wall ratio ours/puppeteer-core: min %.2f median %.2f max %.2f\n", wall.min, wall.median, wall.max);
  std::printf("cpu ratio ours/puppeteer-core:  min %.2f median %.2f max %.2f\n", cpu.min, cpu.median, cpu.max);
  std::printf("load after: %s\n", load_average().c_str());
  return 0;
}
