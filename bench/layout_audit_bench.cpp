// The layout audit of one 360-node snapshot: read the parsed snapshot, draw the occupancy map, run
// every receipt rule and write the report text, run after run; the min / median / max wall time.
//
//   layout_audit_bench [runs=200]
//
// The snapshot: a generated page of 1280 x 720 with 360 in-view nodes (a header with links, a
// hero with a heading and two buttons, a grid of cards with headings, copy, icons and buttons,
// paragraphs, labels), 24 scroll containers, 6 sibling groups and 40 animation names, the shape
// the capture script writes.
//
// Goal: median under 5 ms.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "layout_audit/layout_audit.h"
#include "spread.h"

namespace {

using Clock = std::chrono::steady_clock;
using quorvex::Json;

Json node(const char* tag, std::string text, double x, double y, double w, double h, int i) {
  return Json{{"tag", tag},
              {"role", i % 17 == 0 ? "button" : ""},
              {"axRole", ""},
              {"text", std::move(text)},
              {"x", x},
              {"y", y},
              {"w", w},
              {"h", h},
              {"ox", "visible"},
              {"oy", "visible"},
              {"pad", Json::array({8, 12, 8, 12})},
              {"bw", i % 3 == 0 ? 1 : 0},
              {"radius", i % 5 == 0 ? 8 : 0},
              {"bg", i % 4 == 0 ? "rgb(37, 99, 235)" : "rgba(0, 0, 0, 0)"},
              {"color", i % 7 == 0 ? "rgb(150, 150, 150)" : "rgb(17, 24, 39)"},
              {"paintedBg", "rgb(255, 255, 255)"},
              {"font", 12 + (i % 9) * 2},
              {"family", "Inter, system-ui, sans-serif"},
              {"weight", i % 6 == 0 ? 700 : 400},
              {"tracking", i % 11 == 0 ? "1.5px" : "normal"},
              {"transform", i % 11 == 0 ? "uppercase" : "none"},
              {"clip", "border-box"},
              {"backdrop", "none"},
              {"shadow", i % 3 == 0 ? "rgba(0, 0, 0, 0.1) 0px 1px 3px 0px" : "none"},
              {"outlineW", 0},
              {"z", 0},
              {"position", "static"},
              {"filter", "none"}};
}

Json snapshot_of_360_nodes() {
  Json nodes = Json::array();
  const char* tags[] = {"a", "button", "p", "h3", "path", "li", "span", "section"};
  for (int i = 0; i < 360; ++i) {
    const char* tag = tags[i % 8];
    const double x = 24 + (i % 12) * 102.0;
    const double y = 8 + (i / 12) * 23.5;
    const bool small = tag[0] == 'p' && tag[1] == 'a';
    std::string text = small ? "" : std::string(tag) + " item " + std::to_string(i) + (i % 9 == 0 ? " \u2192 next" : "");
    Json n = node(tag, std::move(text), x, y, small ? 16 : 96, small ? 16 : 22, i);
    if (i % 13 == 0) n["focusRing"] = i % 26 == 0;
    nodes.push_back(std::move(n));
  }
  Json scrollers = Json::array();
  for (int i = 0; i < 24; ++i) {
    scrollers.push_back(Json{{"tag", "div"}, {"role", ""}, {"className", "pane-" + std::to_string(i)},
                             {"x", 10 * i}, {"y", 400}, {"w", 300}, {"h", 200}, {"ox", "hidden"}, {"oy", "auto"},
                             {"sbw", "auto"}, {"sbc", i % 2 ? "auto" : "rgb(1, 2, 3) rgb(4, 5, 6)"},
                             {"clientH", 200}, {"scrollH", 900}, {"clientW", 300}, {"scrollW", 300}});
  }
  Json groups = Json::array();
  for (int g = 0; g < 6; ++g) {
    Json inner = Json::array();
    for (int c = 0; c < 4; ++c) {
      inner.push_back(Json{{"x", 40 + 300 * c}, {"y", 100 * g}, {"w", 280}, {"h", 200}, {"headings", 1}, {"imgs", 1},
                           {"buttons", 1}, {"textLen", 120}, {"bw", 1}, {"radius", 8}, {"shadow", true}});
    }
    groups.push_back(Json{{"parent", "section"}, {"count", 4}, {"meanW", 280}, {"y", 100 * g}, {"inner", inner}});
  }
  Json names = Json::array();
  for (int i = 0; i < 40; ++i) names.push_back(i % 4 ? "fadeUp" : "pulse");
  return Json{{"viewport",
               {{"width", 1280}, {"height", 720}, {"url", "http://127.0.0.1:5173/"}, {"title", "Bench page"},
                {"colorScheme", "light"}, {"bg", "rgb(255, 255, 255)"}, {"rootBg", "rgba(0, 0, 0, 0)"},
                {"fg", "rgb(17, 24, 39)"}, {"scrollW", 1280}, {"clientW", 1280}, {"scrollH", 3000},
                {"clientH", 720}, {"reducedMotionPref", false}, {"reducedMotionRule", false}}},
              {"nodes", nodes},
              {"scrollers", scrollers},
              {"siblingGroups", groups},
              {"animNames", names}};
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
  const Json snapshot = snapshot_of_360_nodes();
  std::size_t report_bytes = 0;
  for (int i = 0; i < 5; ++i) {  // warm-up
    auto text = quorvex::layout_audit::audit_layout_report_text(snapshot);
    if (!text) {
      std::fprintf(stderr, "audit failed: %s\n", text.error().c_str());
      return 1;
    }
    report_bytes = text->size();
  }
  std::vector<double> ms;
  ms.reserve(static_cast<std::size_t>(runs));
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    auto text = quorvex::layout_audit::audit_layout_report_text(snapshot);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (!text) return 1;
  }
  const quorvex::bench::Spread s = quorvex::bench::spread_of(ms);
  std::printf("layout audit of 360 nodes (%zu-byte report), %d runs: min %.3f ms, median %.3f ms, max %.3f ms\n",
              report_bytes, runs, s.min, s.median, s.max);
  std::printf("load average: %s\n", load_average().c_str());
  std::printf("goal: median under 5 ms: %s\n", s.median < 5.0 ? "met" : "NOT met");
  return 0;
}
