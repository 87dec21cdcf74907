#include <gtest/gtest.h>

#include "orchestrator/host/prep/prep_host_fixture.h"

namespace quorvex::orchestrator::host::testing {
namespace {

using dispatch::testing::put;

class PrepActivityTest : public PrepHostTest {
 protected:
  Result<PrepActivityOutcome> activity(const std::string& framework, runtime::CancellationToken token = {}) {
    return run<Result<PrepActivityOutcome>>([&] {
      return backend_.prep_activity("job-1", "chat-1", framework, "", "bake scaffold", std::nullopt, token);
    });
  }

  std::vector<std::string> phases() {
    std::vector<std::string> seen;
    for (const Json& notice : notices()) {
      EXPECT_EQ(notice["action"], "prep_activity");
      EXPECT_EQ(notice["windowLabel"], "main");
      EXPECT_EQ(notice["body"]["jobId"], "job-1");
      EXPECT_EQ(notice["body"]["kind"], "scaffold");
      seen.push_back(notice["body"]["phase"].get<std::string>() + ":" +
                     notice["body"]["framework"].get<std::string>());
    }
    return seen;
  }
};

TEST_F(PrepActivityTest, ScaffoldsTellsTheWindowAndMintsTheMapAgain) {
  bind_chat("chat-1");
  show_in_window("chat-1");
  auto done = activity("Vite-JSX");
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_EQ(done->result.rfind("Baked vite-jsx scaffold at . (", 0), 0u) << done->result;
  EXPECT_TRUE(done->has_source_files);
  EXPECT_NE(done->workspace_map.find("App.jsx"), std::string::npos) << done->workspace_map;
  EXPECT_EQ(phases(), (std::vector<std::string>{"running:Vite-JSX", "done:Vite-JSX"}));
}

TEST_F(PrepActivityTest, AFailedOrCancelledScaffoldEndsWithAnErrorNotice) {
  const auto folder = bind_chat("chat-1");
  show_in_window("chat-1");
  runtime::CancellationToken cancelled;
  cancelled.cancel();
  auto stopped = activity("vite-tsx", cancelled);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), "cancelled");

  put(folder / "package.json", "{}");
  auto refused = activity("vite-tsx");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Refusing to scaffold vite-tsx at .: package.json already exists.");
  EXPECT_EQ(phases(), (std::vector<std::string>{"running:vite-tsx", "error:vite-tsx", "running:vite-tsx",
                                                "error:vite-tsx"}));
}

TEST_F(PrepActivityTest, AChatShownInNoWindowStillScaffoldsWithoutNotices) {
  bind_chat("chat-1");
  auto done = activity("vite-tsx");
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_TRUE(notices().empty());
}

}  // namespace
}  // namespace quorvex::orchestrator::host::testing
