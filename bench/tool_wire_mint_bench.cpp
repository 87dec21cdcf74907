// The tool-wire texts of a file edit grow linearly with the file: the minted wire of one edit in the middle
// of a file (the unified diff walks both texts once) and the base64-elided view of a file body (three passes
// whose source offsets are kept as runs), each on a file of `megabytes` and on one ten times larger.
//
//   tool_wire_mint_bench [megabytes=5] [runs=3]
//
// Prints the best CPU time of each and the cost ratio of the large to the small file, which must stay at or
// below 12; exits 1 when it does not. Blocks of every size come from the heap and stay there, so that both
// files pay for their work alone: by default glibc maps blocks over its threshold afresh and gives them back
// when freed, and the large file's texts (all over it) would pay for faulting in new pages on every run.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <malloc.h>
#include <string>

#include "agent/file_view/giant_base64.h"
#include "agent/tools/edit/file_edit_wire.h"
#include "support/json.h"

namespace {

using namespace quorvex;

double cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Source lines with a data URI every 200 lines, about `bytes` long.
std::string file_text(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 1024);
  const std::string payload(400, 'Q');
  for (std::size_t line = 0; text.size() < bytes; ++line) {
    if (line % 200 == 0) {
      text += "const icon" + std::to_string(line) + " = \"data:image/png;base64," + payload + "\";\n";
    } else {
      text +=
          "export const value" + std::to_string(line) + " = compute(" + std::to_string(line % 97) + ");\n";
    }
  }
  return text;
}

template <class Work>
double best_of(int runs, Work work) {
  double best = 1e30;
  for (int run = 0; run < runs; ++run) {
    const double start = cpu_seconds();
    work();
    best = std::min(best, cpu_seconds() - start);
  }
  return best;
}

double mint_cost(const std::string& old_text, int runs) {
  std::string new_text = old_text;
  const std::size_t middle = new_text.find('\n', new_text.size() / 2);
  new_text.insert(middle, " // changed");
  const Json result = {{"completedChanges", Json::array({{{"kind", "edit"},
                                                          {"path", "src/big.ts"},
                                                          {"old_content", old_text},
                                                          {"new_content", new_text}}})}};
  std::size_t sink = 0;
  const double cost =
      best_of(runs, [&] { sink += tools::wire::mint_file_edit_wire(result, {}).value().size(); });
  if (sink == 0) std::abort();
  return cost;
}

double elide_cost(const std::string& text, int runs) {
  std::size_t sink = 0;
  const double cost = best_of(runs, [&] { sink += tools::wire::elide_giant_base64(text).offsets.size(); });
  if (sink == 0) std::abort();
  return cost;
}

}  // namespace

int main(int argc, char** argv) {
  ::mallopt(M_MMAP_MAX, 0);
  ::mallopt(M_TRIM_THRESHOLD, -1);
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 5;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::string small = file_text(megabytes << 20);
  const std::string large = file_text((megabytes * 10) << 20);

  bool linear = true;
  const auto report = [&](const char* name, double small_cost, double large_cost) {
    const double ratio = large_cost / small_cost;
    std::printf("%-6s %3zu MB: %8.3f s   %4zu MB: %8.3f s   ratio %.2f (at most 12)\n", name, megabytes,
                small_cost, megabytes * 10, large_cost, ratio);
    linear = linear && ratio <= 12.0;
  };
  report("mint", mint_cost(small, runs), mint_cost(large, runs));
  report("elide", elide_cost(small, runs), elide_cost(large, runs));
  return linear ? 0 : 1;
}
