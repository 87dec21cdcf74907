// The two one-pass JSON readers over a model's tool-call arguments: the check that the wire text is one
// JSON value (run on every round's arguments) and the read of the same text into a value.
//
//   json_value_read_bench [check|read|both=both] [kibibytes=50] [rounds=2000]
//
// Prints the best CPU time per text of each over five tries of `rounds` passes; exits 1 when a pass refuses
// the text.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "support/json_read.h"
#include "support/json_value_check.h"

namespace {

using namespace quorvex;

// The arguments of a file write about `bytes` long: a path, a body of source lines with escaped quotes,
// tabs and newlines and some non-ASCII text, and a few numbers and flags around it.
std::string arguments_text(std::size_t bytes) {
  std::string body;
  for (std::size_t line = 0; body.size() < bytes; ++line) {
    body += "\\tconst label" + std::to_string(line) + " = \\\"caf\xC3\xA9 \xE2\x82\xAC" + std::to_string(line % 97) +
            "\\\"; // \\u00e9 \\ud83d\\ude00\\n";
  }
  return R"({"path":"src/app/generated_labels.ts","content":")" + body +
         R"(","options":{"create":true,"mode":420,"ratio":0.75,"lines":[1,2,3,-4,5e3]},"note":null})";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "both";
  const std::size_t kib = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 50;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 2000;
  const std::string text = arguments_text(kib * 1024);
  bool refused = false;
  const auto time = [&](const char* name, auto pass) {
    double best = 1e9;
    for (int attempt = 0; attempt < 5; ++attempt) {
      const std::clock_t start = std::clock();
      for (int round = 0; round < rounds; ++round) refused |= !pass();
      best = std::min(best, static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / rounds);
    }
    std::printf("%s: %zu bytes, best %.2f us a text (%.0f MB/s)\n", name, text.size(), best * 1e6,
                static_cast<double>(text.size()) / best / 1e6);
  };
  if (mode == "check" || mode == "both") time("check", [&] { return is_one_json_value(text, 64); });
  if (mode == "read" || mode == "both") time("read", [&] { return read_json_value(text).has_value(); });
  if (refused) {
    std::fprintf(stderr, "a pass refused the text\n");
    return 1;
  }
  return 0;
}
