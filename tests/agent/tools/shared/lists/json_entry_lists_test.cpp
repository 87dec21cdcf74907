#include "agent/tools/shared/lists/json_entry_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/record_json.h"

namespace quorvex::tools {
namespace {

TEST(JsonEntryLists, FaceJobsAndProgress) {
  const std::vector<ToolJobEntry> jobs = face_query_jobs({"why", " how "}, "call-1");
  ASSERT_EQ(jobs.size(), 2u);
  std::vector<Json> written;
  for (const ToolJobEntry& job : jobs) written.push_back(records::to_json_value(job));
  EXPECT_EQ(written,
            (std::vector<Json>{
                {{"id", "call-1:0"}, {"question", "why"}, {"query", "why"}, {"status", "running"}},
                {{"id", "call-1:1"}, {"question", " how "}, {"query", " how "}, {"status", "running"}}}));
  EXPECT_EQ(records::to_json_value(face_question_progress(jobs)).dump(),
            R"([{"query":"why","status":"running"},{"query":" how ","status":"running"}])");
}

TEST(JsonEntryLists, NoQueriesGiveNoEntries) {
  EXPECT_TRUE(face_query_jobs({}, "p").empty());
  EXPECT_TRUE(face_question_progress({}).empty());
  EXPECT_EQ(records::to_json_value(face_question_progress({})), Json::array());
}

}  // namespace
}  // namespace quorvex::tools
