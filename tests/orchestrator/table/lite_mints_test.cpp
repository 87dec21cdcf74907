#include "orchestrator/table/lite_mints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::orchestrator::table {
namespace {

TEST(LiteMints, IntentIsTrimmedAndFilledFromTheFallback) {
  struct Case {
    std::string outcome, fallback, expected;
  };
  for (const Case& c : std::vector<Case>{{"  \t ", "  take over the build ", "take over the build"},
                                         {" ", "   ", ""},
                                         {" ship it ", "fallback", "ship it"}}) {
    records::IntentMint mint = trim_intent_mint({c.outcome, " when green ", "\n receipt \n"});
    fill_intent_outcome(mint, c.fallback);
    EXPECT_EQ(mint.outcome_intent, c.expected) << c.outcome;
    EXPECT_EQ(mint.handback_trigger, "when green");
    EXPECT_EQ(mint.receipt_must_contain, "receipt");
  }
}

TEST(LiteMints, InterjectionNote) {
  EXPECT_EQ(interject_note_text(trim_interject_mint({" because ", "", "  ", " now "})), "now\n\nbecause");
  EXPECT_EQ(interject_note_text({"why", "change", "knew", "first"}), "first\n\nwhy\n\nchange\n\nknew");
  EXPECT_EQ(interject_note_text(trim_interject_mint({" ", "\n", "", "\t"})), "");
}

}  // namespace
}  // namespace quorvex::orchestrator::table
