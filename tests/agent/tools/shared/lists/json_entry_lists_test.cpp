#include "agent/tools/shared/lists/json_entry_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

TEST(JsonEntryLists, FaceJobsAndProgress) {
  EXPECT_EQ(face_query_jobs_json({"why", "how"}, "call-1"),
            (std::vector<Json>{
                {{"id", "call-1:0"}, {"question", "why"}, {"query", "why"}, {"status", "running"}},
                {{"id", "call-1:1"}, {"question", "how"}, {"query", "how"}, {"status", "running"}}}));
  EXPECT_EQ(face_question_progress_json(
                {Json{{"question", "q"}}, Json{{"question", 3}}, Json("loose"), Json::object()}),
            (std::vector<Json>{{{"query", "q"}, {"status", "running"}},
                               {{"query", ""}, {"status", "running"}},
                               {{"query", ""}, {"status", "running"}},
                               {{"query", ""}, {"status", "running"}}}));
  EXPECT_EQ(texts_to_json_strings({"a", ""}), (std::vector<Json>{"a", ""}));
}

TEST(JsonEntryLists, SeatValuesSortedFirstThenTheRest) {
  EXPECT_EQ(concat_seat_values({{"a", 1}, {"b", 2}}, {3, 4}), (std::vector<Json>{1, 2, 3, 4}));
  EXPECT_TRUE(concat_seat_values({}, {}).empty());
  EXPECT_TRUE(face_query_jobs_json({}, "p").empty());
}

}  // namespace
}  // namespace quorvex::tools
