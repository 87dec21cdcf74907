#include <gtest/gtest.h>

#include "orchestrator/host/prep/prep_host_fixture.h"
#include "orchestrator/table/orchestrator_host_controller.h"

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
      EXPECT_EQ(notice["body"].size(), 5u) << notice["body"].dump();
      EXPECT_EQ(notice["body"]["threadId"], "chat-1");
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

// The generator runs in the chat's folder: a chat that is not bound to the job's project folder
// scaffolds nothing.
TEST_F(PrepActivityTest, ScaffoldsOnlyInTheJobsProjectFolder) {
  const auto folder = bind_chat("chat-1");
  const auto project = base_ / "project";
  std::filesystem::create_directories(project);
  services_->controller = orchestrator::table::new_orchestrator_host_controller();
  orchestrator::table::register_orchestrator_job(orchestrator::table::ControllerContext{*services_->controller, *events_, nullptr},
                                    orchestrator::table::JobRegistration{"job-1", "intent", project.string(), std::nullopt,
                                                               "vantor_host", "full"});
  auto refused = activity("vite-tsx");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Framework scaffold runs only in the job's project folder: " + folder.string());
  EXPECT_FALSE(std::filesystem::exists(folder / "package.json"));

  orchestrator::table::register_orchestrator_job(orchestrator::table::ControllerContext{*services_->controller, *events_, nullptr},
                                    orchestrator::table::JobRegistration{"job-1", "intent", folder.string() + "/",
                                                               std::nullopt, "vantor_host", "full"});
  auto done = activity("vite-tsx");
  ASSERT_TRUE(done.ok()) << done.error();
}

}  // namespace
}  // namespace quorvex::orchestrator::host::testing
