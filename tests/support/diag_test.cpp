#include "support/diag.h"

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/stderr_capture.h"

namespace quorvex::diag {
namespace {

TEST(DiagTest, LineIsTagMessageAndOneLineFeed) {
  testing::StderrCapture capture;
  line(kDesktop, "open folder failed: gone");
  line(kPeer, "first\nsecond\n");
  raw("as is\n\n");
  EXPECT_EQ(capture.finish(),
            "[desktop] open folder failed: gone\n"
            "[vantor-peer] first second \n"
            "as is\n\n");
}

TEST(DiagTest, LinesFromManyThreadsStayWhole) {
  testing::StderrCapture capture;
  const std::string payload(300, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) line(kRoduzazed, std::to_string(t) + ":" + payload);
    });
  }
  for (auto& thread : threads) thread.join();
  std::istringstream lines(capture.finish());
  std::string text;
  int count = 0;
  while (std::getline(lines, text)) {
    ++count;
    ASSERT_EQ(text.rfind("[roduzazed] ", 0), 0u) << text;
    ASSERT_EQ(text.substr(text.size() - payload.size()), payload);
  }
  EXPECT_EQ(count, 8 * 50);
}

}  // namespace
}  // namespace quorvex::diag
