// The exact-text edit engine on large texts: 1,000 edits in a row to one file text of 5 MB and of
// 50 MB, each quoting a line that occurs once and replacing it, every edit working on the text the
// one before it left (as the edits of one files_make_edits call do). The engine finds every match
// and builds the new text in one pass, so the time per edit grows with the file's size, and the
// 50 MB run should take about ten times the 5 MB run (goal: at most 12 times).
//
//   edit_engine_bench [edits=1000] [runs=3]
//
// Prints, per size and mode, the best CPU time over `runs` runs, the time per edit and per MB, and
// the ratio of the 50 MB run to the 5 MB run.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "agent/tools/edit/exact_text_edit.h"

namespace {

using namespace quorvex::tools::edit;

std::string anchor(int i) { return "  return anchor_" + std::to_string(i) + "(value);"; }

// Source-like lines up to `bytes`, with the `edits` anchors spread evenly through it.
std::string make_text(std::size_t bytes, int edits) {
  std::string text;
  text.reserve(bytes + 4096);
  const std::size_t gap = bytes / static_cast<std::size_t>(edits);
  int line = 0;
  for (int i = 0; i < edits; ++i) {
    const std::size_t until = gap * static_cast<std::size_t>(i + 1);
    while (text.size() + 64 < until) {
      text +=
          "  const item" + std::to_string(line % 9973) + " = compute(item, " + std::to_string(line) + ");\n";
      ++line;
    }
    text += anchor(i) + "\n";
  }
  return text;
}

// CPU time of this process (user and system, page faults of the new texts included): the machine
// the bench runs on is shared, and wall time would count the other processes' turns.
double cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double run_edits(const std::string& start, int edits, EditMode mode) {
  std::string text = start;
  const double began = cpu_ms();
  for (int i = 0; i < edits; ++i) {
    const std::string quote = anchor(i);
    auto failed =
        apply_exact_text_edit_in_place(text, quote, "  return edited_" + std::to_string(i) + "(value);",
                                       Occurrence::none(), mode, "bench.ts");
    if (failed) {
      std::fprintf(stderr, "edit %d failed: %s\n", i, failed->message.c_str());
      std::exit(1);
    }
  }
  return cpu_ms() - began;
}

}  // namespace

int main(int argc, char** argv) {
  const int edits = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  struct Mode {
    const char* name;
    EditMode mode;
  };
  const Mode modes[] = {{"replace", EditMode::Replace}, {"append", EditMode::Append}};
  std::printf("| mode | file | %d edits | per edit | per edit and MB |\n|---|---|---|---|---|\n", edits);
  for (const Mode& mode : modes) {
    double small_ms = 0;
    for (const std::size_t megabytes : {std::size_t{5}, std::size_t{50}}) {
      const std::string text = make_text(megabytes * 1000 * 1000, edits);
      double best = 1e300;
      for (int run = 0; run < runs; ++run) best = std::min(best, run_edits(text, edits, mode.mode));
      std::printf("| %s | %zu MB | %.0f ms | %.3f ms | %.4f ms |\n", mode.name, megabytes, best, best / edits,
                  best / edits / static_cast<double>(megabytes));
      if (megabytes == 5) {
        small_ms = best;
      } else {
        std::printf("| %s | ratio 50 MB / 5 MB | %.2f | | |\n", mode.name, best / small_ms);
      }
    }
  }
  return 0;
}
