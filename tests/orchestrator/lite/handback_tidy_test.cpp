// The hand-back audit's texts as a Lite round reports them.
#include <gtest/gtest.h>

#include "orchestrator/lite/handback_tidy.h"

namespace quorvex::orchestrator::lite {
namespace {

TEST(HandbackTidy, TrimsTheTextsAndKeepsTheVerdict) {
  records::HandbackAudit audit;
  audit.verdict = records::HandbackVerdict::kHandBackWithGaps;
  audit.why = "  done \n";
  audit.focus = "\t";
  audit.gaps = " tests ";
  audit.wall = "";
  const records::HandbackAudit tidy = tidy_handback_verdict(audit);
  EXPECT_EQ(tidy.verdict, records::HandbackVerdict::kHandBackWithGaps);
  EXPECT_EQ(tidy.why, "done");
  EXPECT_EQ(tidy.focus, "");
  EXPECT_EQ(tidy.gaps, "tests");
  EXPECT_EQ(tidy.wall, "");
}

}  // namespace
}  // namespace quorvex::orchestrator::lite
