#include "agent/file_edits/flight/edit_flight_face.h"

#include <gtest/gtest.h>

#include "records/record_json.h"

namespace quorvex::tools {
namespace {

// The face of edit_flight_face as the window gets it.
Json paint_edit_flight_face(std::string_view flight_id, std::uint64_t create_count, std::uint64_t edit_count,
                            const std::vector<std::string>& paths, std::string_view status,
                            std::uint64_t completed_count, std::int64_t streamed_bytes) {
  return records::to_json_value(
      edit_flight_face(flight_id, create_count, edit_count, paths, status, completed_count, streamed_bytes));
}

TEST(EditFlightFace, CountsVerbAndMembers) {
  const Json face = paint_edit_flight_face("call-1", 2, 1, {"src/ma", "src/main.rs"}, "running", 0, 120);
  EXPECT_EQ(face, Json::parse(R"({
    "mutationFlightId": "call-1", "status": "running", "targetCount": 3, "changeCount": 3,
    "completedCount": 0, "fileCount": 1, "files": [{"path": "src/main.rs", "stage": "applying"}],
    "nominatedPaths": ["src/main.rs"], "streamedBytes": 120, "createCount": 2, "editCount": 1, "verb": "mixed"
  })"));
  EXPECT_EQ(paint_edit_flight_face("id", 0, 1, {"\\a.ts"}, "running", 0, 0)["files"],
            Json::parse(R"([{"path": "\\a.ts", "stage": "applying"}])"));

  struct Case {
    std::uint64_t creates, edits;
    std::vector<std::string> paths;
    std::int64_t bytes;
    std::uint64_t target;
    const char* verb;
    std::int64_t shown_bytes;
  };
  const Case cases[] = {
      {0, 0, {}, -5, 1, "apply", 0},
      {1, 0, {"a", "b", "c"}, 0, 3, "create", 0},
      {0, 4, {"a"}, 1, 4, "apply", 1},
  };
  for (const Case& c : cases) {
    const Json flight = paint_edit_flight_face("id", c.creates, c.edits, c.paths, "done", 2, c.bytes);
    EXPECT_EQ(flight["targetCount"], c.target);
    EXPECT_EQ(flight["changeCount"], c.target);
    EXPECT_EQ(flight["fileCount"], c.paths.size());
    EXPECT_EQ(flight["verb"], c.verb);
    EXPECT_EQ(flight["streamedBytes"], c.shown_bytes);
    EXPECT_EQ(flight["completedCount"], 2);
  }
}

TEST(EditFlightFace, EveryFileTakesTheStageOfTheStatus) {
  struct Case {
    const char* status;
    std::uint64_t creates, edits;
    const char* stage;
  };
  const Case cases[] = {
      {"running", 1, 0, "creating"}, {"running", 1, 1, "applying"}, {"running", 0, 0, "applying"},
      {"error", 1, 0, "failed"},     {"done", 0, 1, "applied"},     {"stopped", 0, 1, "stopped"},
      {"anything", 0, 1, "applied"},
  };
  for (const Case& c : cases) {
    const Json flight = paint_edit_flight_face("id", c.creates, c.edits, {"a", "b"}, c.status, 0, 0);
    ASSERT_EQ(flight["files"].size(), 2u);
    for (const Json& file : flight["files"]) EXPECT_EQ(file["stage"], c.stage) << c.status;
  }
}

}  // namespace
}  // namespace quorvex::tools
