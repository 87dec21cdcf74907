// Awaiting a session's reports: bounded, taken once, and ended with the session.

#include "commands/terminal/terminal_slot_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "runtime/run_task.h"
#include "testing/temp_dir.h"

namespace quorvex::commands {
namespace {

using std::chrono::milliseconds;

class TerminalSlotWaitTest : public ::testing::Test {
 protected:
  std::shared_ptr<terminal::TerminalSession> start(const std::string& command,
                                                   const terminal::TerminalLaunchOptions& options = {}) {
    auto started = host_->start_terminal_session(command, folder_.path(), options, nullptr, nullptr);
    EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error());
    return started.ok() ? host_->find_session(started->session_id) : nullptr;
  }
  Result<std::string> await(std::shared_ptr<terminal::TerminalSession> session, TerminalSlot which,
                            milliseconds bound) {
    return runtime::testing::run_task<Result<std::string>>(
        runtime_, [&]() { return await_terminal_slot(runtime_, host_, session, which, bound); },
        std::chrono::seconds(30));
  }

  testing::TempDir folder_;
  runtime::Runtime runtime_;
  std::shared_ptr<terminal::TerminalHost> host_ = std::make_shared<terminal::TerminalHost>();
};

TEST_F(TerminalSlotWaitTest, AReportIsTakenByOneAwaitAndTheNextWaitsWithinItsBound) {
  auto session = start("printf done");
  ASSERT_TRUE(session);
  auto first = await(session, TerminalSlot::Completion, std::chrono::seconds(20));
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_NE(first->find("\"status\":\"completed\""), std::string::npos) << *first;
  // The report was taken: a second await finds the slot empty and closed (the runner ended), and
  // answers with the session's current report.
  auto second = await(session, TerminalSlot::Completion, kTerminalAwaitBound);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_NE(second->find("\"status\":\"completed\""), std::string::npos) << *second;
}

TEST_F(TerminalSlotWaitTest, AnAwaitEndsAtItsBound) {
  auto session = start("sleep 30");
  ASSERT_TRUE(session);
  auto waited = await(session, TerminalSlot::Completion, milliseconds(100));
  ASSERT_FALSE(waited.ok());
  EXPECT_EQ(waited.error(), "Timed out after 0 s waiting for the terminal session's completion.");
  EXPECT_EQ(terminal_await_timeout_message(TerminalSlot::Boundary, kTerminalAwaitBound),
            "Timed out after 600 s waiting for the terminal session's boundary.");
  (void)host_->stop_session(session->id(), std::nullopt);
}

TEST_F(TerminalSlotWaitTest, AnAwaitEndsWhenItsSessionIsStopped) {
  // Quiet under a pseudo-terminal: no boundary comes by itself.
  auto session = start("sleep 30", {.stdin_open = true, .use_pty = true});
  ASSERT_TRUE(session);
  const std::string id = session->id();
  std::promise<Result<std::string>> awaited;
  runtime_.spawn([&]() -> runtime::Task<void> {
    awaited.set_value(co_await await_terminal_slot(runtime_, host_, session, TerminalSlot::Boundary,
                                                   kTerminalAwaitBound));
  });
  ASSERT_TRUE(host_->stop_session(id, std::nullopt).ok());
  auto future = awaited.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the await did not end";
  const Result<std::string> waited = future.get();
  if (waited.ok()) {
    EXPECT_EQ(waited->find("\"status\":\"running\""), std::string::npos) << *waited;
  } else {
    EXPECT_EQ(waited.error(), "Terminal session was stopped.");
  }
}

}  // namespace
}  // namespace quorvex::commands
