// The Roduzazed job commands end to end, sent to the test host as the window sends them: the job
// snapshot, a job's wakes, whether a job has a pause seal, and the pause and cancel commands on a
// table without those jobs.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "orchestrator/records/orchestrator_seal.h"
#include "paths/brain_paths.h"
#include "support/json.h"
#include "testing/host_test.h"

namespace quorvex::commands {
namespace {

using testing::answer_error;
using testing::answer_value;
using testing::TestHostProcess;

constexpr const char* kJob = "0b6f3c1e-2a4d-4c8e-9f10-1a2b3c4d5e6f";

class RoduzazedJobCommandsHost : public testing::HostTest {};

TEST_F(RoduzazedJobCommandsHost, ReadsOfTheTableAndTheSeals) {
  TestHostProcess& host = this->host();
  EXPECT_EQ(answer_value(host.call("vantor_roduzazed_snapshot")), (Json{{"runningCount", 0}, {"jobs", Json::array()}}));

  EXPECT_EQ(answer_error(host.call("vantor_roduzazed_job_wakes", Json{{"request", {{"jobId", "  "}}}})),
            "jobId is required.");
  const Json wakes = answer_value(host.call("vantor_roduzazed_job_wakes", Json{{"request", {{"jobId", " j "}}}}));
  EXPECT_EQ(wakes["jobId"], "j");
  EXPECT_EQ(wakes["wakes"], Json::array());
  EXPECT_EQ(wakes["usage"], (Json{{"promptTokens", 0}, {"completionTokens", 0}, {"totalTokens", 0},
                                  {"cachedTokens", 0}, {"wakeCount", 0}, {"cost", 0.0}}));

  const std::string folder = project_folder("app");
  auto seal_exists = [&host, &folder](const std::string& job, const std::string& in) {
    return answer_value(host.call("vantor_roduzazed_seal_exists",
                                  Json{{"request", {{"jobId", job}, {"projectFolder", in}}}}));
  };
  EXPECT_EQ(seal_exists(kJob, folder), false);
  EXPECT_EQ(seal_exists(" ", folder), false);
  EXPECT_EQ(seal_exists(kJob, "  "), false);
  auto base = paths::workspace_brain_data_dir(host.app_paths(), folder);
  ASSERT_TRUE(base.ok());
  auto seal = orchestrator::orchestrator_seal_path(*base, kJob);
  ASSERT_TRUE(seal.ok());
  std::filesystem::create_directories(seal->parent_path());
  std::ofstream(*seal) << "{}";
  EXPECT_EQ(seal_exists(std::string(" ") + kJob + " ", " " + folder + " "), true);
}

TEST_F(RoduzazedJobCommandsHost, StopsOfJobsThatAreNotThere) {
  TestHostProcess& host = this->host();
  EXPECT_EQ(answer_error(host.call("vantor_roduzazed_pause_job", Json{{"request", {{"jobId", ""}}}})),
            "jobId is required.");
  EXPECT_EQ(answer_value(host.call("vantor_roduzazed_pause_job", Json{{"request", {{"jobId", kJob}, {"x", 1}}}})), 0);
  EXPECT_EQ(answer_error(host.call("vantor_roduzazed_cancel_job", Json{{"request", {{"jobId", " "}}}})),
            "jobId is required.");
  EXPECT_EQ(answer_value(host.call("vantor_roduzazed_cancel_job", Json{{"request", {{"jobId", kJob}}}})), 0);
  EXPECT_EQ(answer_value(host.call("vantor_roduzazed_cancel")), 0);
}

}  // namespace
}  // namespace quorvex::commands
