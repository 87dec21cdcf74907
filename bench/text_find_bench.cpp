// Find in files on a generated tree: the whole search of the window's find in
// project (walk with the ignore rules, read, match line by line) for a text two
// files hold, so every file is read, against `rg -F -i -n` on the same tree,
// run after run in turn after a warm-up of each; the min / median / max of the
// ratios ours / rg's wall time.
//
//   text_find_bench [files=20000] [runs=9] [threads: one per CPU, at most 8, as the app]
//
// The tree: source files of 40 to 120 lines of made-up code in folders of 50,
// a root ".gitignore" that ignores one folder, and two files that hold the text.
//
// Goal: ours <= 2 x rg's wall time (rg sizes its threads itself).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_child_process.h"
#include "spread.h"
#include "testing/temp_dir.h"
#include "workspace/text_find.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kText = "total_value";

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

void make_tree(const fs::path& root, int files) {
  write(root / ".gitignore", "generated/\n");
  for (int i = 0; i < files; ++i) {
    std::string text;
    const int lines = 40 + (i * 7919) % 80;
    for (int line = 0; line < lines; ++line) {
      text += "export function step" + std::to_string(line) + "_" + std::to_string(i) +
              "(total: number, value: number) { return total + value * " + std::to_string(line) + "; }\n";
    }
    write(root / ("pkg" + std::to_string(i / 50)) / ("file" + std::to_string(i) + ".ts"), text);
  }
  write(root / "pkg0/holder.ts", "export const total_value_cents = 1;\n");
  write(root / "pkg1/other.py", "x = order.total_value_cents\n");
  write(root / "generated/copy.ts", "export const total_value_cents = 2;\n");
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 9;
  const std::size_t threads = argc > 3 ? static_cast<std::size_t>(std::atoi(argv[3]))
                                       : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  quorvex::testing::TempDir dir;
  const fs::path root = dir.path() / "tree";
  make_tree(root, files);

  const auto ours = [&]() -> double {
    const auto start = Clock::now();
    auto found = quorvex::workspace::find_text_in_workspace(root, kText, 40, threads);
    const double ms = ms_since(start);
    if (!found.ok() || found->lines.size() != 2) {
      std::fprintf(stderr, "find failed or found %zu lines\n", found.ok() ? found->lines.size() : 0);
      std::exit(1);
    }
    return ms;
  };
  const auto rg = [&]() -> double {
    const auto start = Clock::now();
    const quorvex::bench::ChildRun child = quorvex::bench::run_child({"rg", "-F", "-i", "-n", kText, root.string()});
    const double ms = ms_since(start);
    if (child.exit_code != 0) {
      std::fprintf(stderr, "rg failed (exit %d); install ripgrep\n", child.exit_code);
      std::exit(1);
    }
    return ms;
  };

  ours();
  rg();
  std::vector<double> ours_ms, rg_ms, ratios;
  for (int run = 0; run < runs; ++run) {
    ours_ms.push_back(ours());
    rg_ms.push_back(rg());
    ratios.push_back(ours_ms.back() / rg_ms.back());
  }
  const auto o = quorvex::bench::spread_of(ours_ms);
  const auto r = quorvex::bench::spread_of(rg_ms);
  const auto q = quorvex::bench::spread_of(ratios);
  std::printf("find in files, %d files, %zu threads, %d runs in turn:\n", files, threads, runs);
  std::printf("  ours   min %.1f  median %.1f  max %.1f ms\n", o.min, o.median, o.max);
  std::printf("  rg     min %.1f  median %.1f  max %.1f ms\n", r.min, r.median, r.max);
  std::printf("  ratio  min %.2f  median %.2f  max %.2f (goal: median <= 2)\n", q.min, q.median, q.max);
  return 0;
}
