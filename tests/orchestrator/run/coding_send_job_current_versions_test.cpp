// The CURRENT VERSIONS a Roduzazed job carries between its driver and its coding agent, through the
// headless test host on a real temporary project: the coding turn is handed the files the driver
// passed, and the driver's next wake is handed back the files the turn changed, as they are on disk.
#include <gtest/gtest.h>

#include <string>

#include "testing/current_versions_seat.h"
#include "testing/roduzazed_job_fixture.h"

namespace quorvex::orchestrator::job_current_versions_e2e {
namespace {

using testing::CallRole;
using testing::StartedJob;

using testing::holds;
using testing::versions_seat;

class JobCurrentVersions : public testing::RoduzazedJobTest {
 protected:
  void SetUp() override {
    write_project_file("src/app.ts", "export const total = 1;\n");
    write_project_file("src/unit.ts", "export const unit = 1;\n");
  }
};

TEST_F(JobCurrentVersions, TheDriverIsHandedBackOnlyTheFilesTheCodingTurnChanged) {
  scripts_.driver(testing::hand_off_reply({"src/app.ts", "src/unit.ts"}, {}, "Set the total in src/app.ts to 2."));
  scripts_.coding(testing::tool_reply(
      "c_edit", "files_make_edits",
      {{"edits", Json::array({Json{{"path", "src/app.ts"}, {"exact_text_to_replace", "total = 1"},
                                   {"replacement_text", "total = 2"}}})}}));
  scripts_.coding(testing::text_reply("The total is 2."));
  scripts_.driver(testing::delivered_reply("The total is 2."));
  const StartedJob job = start_job("Set the total to 2.");
  ASSERT_FALSE(job.id.empty());
  EXPECT_EQ(wait_finished(job.id)["status"], "done");
  EXPECT_EQ(read_project_file("src/app.ts"), "export const total = 2;\n");

  // The coding turn was handed both files.
  const auto coding = scripts_.requests(CallRole::coding);
  ASSERT_EQ(coding.size(), 2u);
  const std::string handed = versions_seat(coding[0].body);
  EXPECT_TRUE(holds(handed, "total = 1;")) << handed;
  EXPECT_TRUE(holds(handed, "unit = 1;")) << handed;

  // The driver's next wake seats the changed file as it is now, and not the one left alone.
  const auto wakes = scripts_.requests(CallRole::driver);
  ASSERT_EQ(wakes.size(), 2u);
  const std::string back = versions_seat(wakes[1].body);
  EXPECT_TRUE(holds(back, "total = 2;")) << back;
  EXPECT_FALSE(holds(back, "total = 1;")) << back;
  EXPECT_FALSE(holds(back, "unit = 1;")) << back;
}

}  // namespace
}  // namespace quorvex::orchestrator::job_current_versions_e2e
