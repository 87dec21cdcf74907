// A session's report slot: a report is taken out whole, once, and one stored after a take is the next
// waiter's; a waiter wakes for a report or for the slot's closing.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "terminal/terminal_session.h"

namespace quorvex::terminal {
namespace {

using std::chrono::steady_clock;

// A report told apart from others by its text.
BoundaryReport report(std::string text) { return BoundaryReport{std::move(text), {}}; }

TEST(ReportSlot, ATakeEmptiesTheSlotAndTheNextReportIsTheNextTakes) {
  ReportSlot slot;
  EXPECT_EQ(slot.take(), std::nullopt);
  slot.store(report("first"));
  EXPECT_EQ(slot.take(), report("first"));
  EXPECT_EQ(slot.take(), std::nullopt);
  EXPECT_EQ(slot.value(), std::nullopt);
  slot.store(report("second"));
  slot.store(report("third"));  // a later report replaces one nobody took
  EXPECT_EQ(slot.take(), report("third"));
}

TEST(ReportSlot, AWaiterWakesForAReportOrForTheClosing) {
  ReportSlot slot;
  std::thread storer([&] { slot.store(report("done")); });
  EXPECT_EQ(slot.wait_until(steady_clock::now() + std::chrono::seconds(20)), report("done"));
  storer.join();

  ReportSlot closing;
  std::thread closer([&] { closing.close(); });
  EXPECT_EQ(closing.wait_until(steady_clock::now() + std::chrono::seconds(20)), std::nullopt);
  EXPECT_TRUE(closing.closed());
  closer.join();
}

}  // namespace
}  // namespace quorvex::terminal
