#include "agent/tools/lists/json_entry_lists.h"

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
  EXPECT_EQ(mutation_flight_paths_json({"\\a.ts"}, "applying"),
            (std::vector<Json>{{{"path", "\\a.ts"}, {"stage", "applying"}}}));
  EXPECT_EQ(texts_to_json_strings({"a", ""}), (std::vector<Json>{"a", ""}));
}

TEST(JsonEntryLists, InspectSeats) {
  EXPECT_EQ(failed_inspect_seats_json({"\\src\\a.ts"}),
            (std::vector<Json>{{{"path", "/src/a.ts"}, {"status", "failed"}, {"hasBlocks", false}}}));

  wire::InspectSeat partial;
  partial.path = "src\\b.ts";
  partial.status = "partial";
  partial.appended_start = 1;
  partial.appended_end = 0;
  partial.total_lines = 40;
  partial.blocks = {Json{{"content_fingerprint", "  fp1 "}}};
  wire::InspectSeat blank_print;
  blank_print.path = "c.ts";
  blank_print.status = "complete";
  blank_print.blocks = {Json{{"contentFingerprint", "  "}}, Json{{"contentFingerprint", "second"}}};
  wire::InspectSeat wrong_type;
  wrong_type.path = "d.ts";
  wrong_type.status = "complete";
  wrong_type.blocks = {Json{{"contentFingerprint", 5}, {"content_fingerprint", "never"}}};
  wire::InspectSeat no_blocks;
  no_blocks.path = "e.ts";
  no_blocks.status = "empty";

  const std::vector<Json> seats = inspect_seats_json({partial, blank_print, wrong_type, no_blocks});
  ASSERT_EQ(seats.size(), 4u);
  EXPECT_EQ(seats[0], (Json{{"path", "/src/b.ts"},
                            {"status", "partial"},
                            {"hasBlocks", true},
                            {"appendedStart", 1},
                            {"appendedEnd", 0},
                            {"totalLines", 40},
                            {"coveredEnd", nullptr},
                            {"contentFingerprint", "fp1"}}));
  EXPECT_FALSE(seats[1].contains("contentFingerprint"));
  EXPECT_FALSE(seats[2].contains("contentFingerprint"));
  EXPECT_FALSE(seats[3]["hasBlocks"].get<bool>());
  EXPECT_TRUE(seats[3]["appendedStart"].is_null());
}

TEST(JsonEntryLists, SeatValuesSortedFirstThenTheRest) {
  EXPECT_EQ(concat_seat_values({{"a", 1}, {"b", 2}}, {3, 4}), (std::vector<Json>{1, 2, 3, 4}));
  EXPECT_TRUE(concat_seat_values({}, {}).empty());
  EXPECT_TRUE(face_query_jobs_json({}, "p").empty());
  EXPECT_TRUE(inspect_seats_json({}).empty());
}

}  // namespace
}  // namespace quorvex::tools
