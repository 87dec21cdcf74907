#include "orchestrator/jobs/seat_job_threads.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "brain/thread_load.h"
#include "orchestrator/run/job_run_fixture.h"
#include "paths/brain_paths.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::orchestrator::jobs {
namespace {

using run::testing::JobRunFixture;
using run::testing::run_on;

Result<SeatedJobThreads> seat(JobRunFixture& fixture, std::string folder) {
  return run_on(fixture.runtime, seat_orchestrator_coding_threads(*fixture.services, std::move(folder)));
}

std::string stored_title(JobRunFixture& fixture, const std::string& thread) {
  auto database = paths::workspace_history_db_path_for_root(fixture.paths, fixture.project.string());
  EXPECT_TRUE(database.ok());
  auto store = fixture.stores->open(*database);
  EXPECT_TRUE(store.ok());
  auto loaded = brain::load_stored_thread(**store, thread);
  EXPECT_TRUE(loaded.ok() && loaded->has_value()) << thread;
  if (!loaded.ok() || !loaded->has_value()) return "<none>";
  return (**loaded).value("title", std::string("<untitled>"));
}

TEST(SeatJobThreadsTest, SeatsTwoDistinctThreadsBoundToTheTrimmedFolder) {
  JobRunFixture fixture;
  auto first = seat(fixture, "  " + fixture.project.string() + " ");
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_NE(first->thread_a, first->thread_b);
  EXPECT_EQ(stored_title(fixture, first->thread_a), "Roduzazed");
  EXPECT_EQ(stored_title(fixture, first->thread_b), "Side chat");
  for (const std::string& thread : {first->thread_a, first->thread_b}) {
    auto binding = workspace::require_chat_binding(*fixture.lanes, thread);
    ASSERT_TRUE(binding.ok()) << binding.error();
    EXPECT_EQ(binding->main.folder, fixture.project.string());
  }

  // A second seating of the same folder makes two more threads.
  auto second = seat(fixture, fixture.project.string());
  ASSERT_TRUE(second.ok()) << second.error();
  const std::set<std::string> all = {first->thread_a, first->thread_b, second->thread_a, second->thread_b};
  EXPECT_EQ(all.size(), 4u);
}

TEST(SeatJobThreadsTest, ABlankFolderFailsBeforeAnythingIsMade) {
  JobRunFixture fixture;
  auto refused = seat(fixture, " \t ");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Roduzazed seating requires a project folder.");
  auto database = paths::workspace_history_db_path_for_root(fixture.paths, fixture.project.string());
  ASSERT_TRUE(database.ok());
  EXPECT_FALSE(std::filesystem::exists(*database));
}

}  // namespace
}  // namespace quorvex::orchestrator::jobs
