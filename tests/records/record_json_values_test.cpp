// Records turned into in-memory JSON values before they are embedded in a larger one.
#include <gtest/gtest.h>

#include "records/handback_audit.h"
#include "records/replies/preparation_replies.h"
#include "records/stored/peer_release.h"
#include "support/json.h"

namespace quorvex::records {
namespace {

TEST(RecordValues, HandbackVerdictIsItsWord) {
  const std::pair<HandbackVerdict, const char*> words[] = {{HandbackVerdict::kHandBack, "hand_back"},
                                                           {HandbackVerdict::kHandBackWithGaps, "hand_back_with_gaps"},
                                                           {HandbackVerdict::kKeepWorking, "keep_working"},
                                                           {HandbackVerdict::kHandBackBlocked, "hand_back_blocked"}};
  for (const auto& [verdict, word] : words) {
    EXPECT_EQ(handback_verdict_json(HandbackAudit{.verdict = verdict})["verdict"], word);
  }
  EXPECT_EQ(to_json_text(handback_verdict_json(HandbackAudit{.why = "w"})).value(),
            R"({"focus":"","gaps":"","verdict":"hand_back","wall":"","why":"w"})");
}

TEST(RecordValues, VisualSurfacesInListOrder) {
  EXPECT_EQ(to_json_text(visual_surfaces_name_out_json({})).value(), R"({"surfaces":[]})");
  VisualSurfacesNameOut reply{{{"b", "second"}, {"a", "first"}}};
  EXPECT_EQ(to_json_text(visual_surfaces_name_out_json(reply)).value(),
            R"({"surfaces":[{"name":"b","responsibilities":"second"},{"name":"a","responsibilities":"first"}]})");
}

TEST(RecordValues, PeerCompletionLeavesAbsentMembersOutAndSortsKeys) {
  stored::PeerJobCompletion completion{.status = stored::PeerCompletionStatus::kBlocked, .summary = "s"};
  EXPECT_EQ(to_json_text(stored::peer_job_completion_json(completion)).value(),
            R"({"rounds":0,"status":"blocked","summary":"s"})");
  completion.blocker = "b";
  completion.thread_id = "t";
  completion.rounds = 3;
  EXPECT_EQ(to_json_text(stored::peer_job_completion_json(completion)).value(),
            R"({"blocker":"b","rounds":3,"status":"blocked","summary":"s","threadId":"t"})");
}

}  // namespace
}  // namespace quorvex::records
