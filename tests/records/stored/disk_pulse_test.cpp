#include "records/stored/disk_pulse.h"

#include <gtest/gtest.h>

#include "records/handback_audit.h"
#include "records/stored/peer_release.h"

namespace quorvex::records::stored {
namespace {

TEST(DiskPulse, WritesEveryMemberInOrder) {
  EXPECT_EQ(write_disk_pulse({}).value(),
            R"({"created":0,"edited":0,"deleted":0,"files":0,"addedLines":0,"removedLines":0,"hasActivity":false})");
  EXPECT_EQ(write_disk_pulse({1, 2, 0, 3, 40, 5, true}).value(),
            R"({"created":1,"edited":2,"deleted":0,"files":3,"addedLines":40,"removedLines":5,"hasActivity":true})");
  EXPECT_EQ(write_disk_pulse({.created = 4294967295u}).value().substr(0, 22), R"({"created":4294967295,)");
}

TEST(DiskPulse, EnumerationsReadByTheirWords) {
  EXPECT_EQ(read_peer_completion_status("done").value(), PeerCompletionStatus::kDone);
  EXPECT_EQ(read_peer_completion_status("cancelled").value(), PeerCompletionStatus::kCancelled);
  EXPECT_EQ(read_peer_completion_status("canceled").error(),
            "unknown variant `canceled`, expected one of `done`, `blocked`, `failed`, `cancelled`");
  EXPECT_EQ(read_peer_completion_status("Done").error(),
            "unknown variant `Done`, expected one of `done`, `blocked`, `failed`, `cancelled`");
  EXPECT_EQ(read_handback_verdict("keep_working").value(), HandbackVerdict::kKeepWorking);
  EXPECT_EQ(read_handback_verdict(Json::parse(R"({"hand_back":null})")).value(), HandbackVerdict::kHandBack);
}

}  // namespace
}  // namespace quorvex::records::stored
