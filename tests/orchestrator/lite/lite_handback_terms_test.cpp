// The handback contract of a Lite job: the two schemas, the intent call's user message, the
// receipt's check and reading, the audit's user message and what each verdict makes the job do.

#include "orchestrator/lite/lite_handback_terms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quorvex::orchestrator::lite {
namespace {

namespace fs = std::filesystem;
using quorvex::testing::TempDir;
using quorvex::testing::write_text;

constexpr const char* kReceipt = "_RoduzazedHandback/20261220T060000Z-job-1.md";

TEST(LiteHandbackSchemas, IntentTermsAreRequiredNonEmptyTexts) {
  const Json schema = intent_mint_schema();
  EXPECT_EQ(schema["type"], "object");
  EXPECT_EQ(schema["additionalProperties"], false);
  EXPECT_EQ(schema["required"], Json::array({"outcome_intent", "handback_trigger", "receipt_must_contain"}));
  const Json expected_properties = {
      {"outcome_intent",
       {{"type", "string"},
        {"minLength", 1},
        {"description", "Destination — why this chat exists, as it stands now after whatever the conversation "
                        "changed. Not the next chunk."}}},
      {"handback_trigger",
       {{"type", "string"},
        {"minLength", 1},
        {"description", "Stop condition. One sentence: we hand the thread back when this is true. Must be "
                        "checkable without asking the human."}}},
      {"receipt_must_contain",
       {{"type", "string"},
        {"minLength", 1},
        {"description", "What the architecture-owned `_RoduzazedHandback` markdown receipt must cover for "
                        "handback to be legal. Concrete coverage, not tone."}}}};
  EXPECT_EQ(schema["properties"], expected_properties);
  EXPECT_EQ(schema.size(), 4u);
}

TEST(LiteHandbackSchemas, AuditVerdictIsAnEnumAndNoTextHasAMinimum) {
  const Json schema = handback_audit_schema();
  EXPECT_EQ(schema["required"], Json::array({"verdict", "why", "focus", "gaps", "wall"}));
  EXPECT_EQ(schema["additionalProperties"], false);
  EXPECT_EQ(schema["properties"]["verdict"],
            Json({{"type", "string"},
                  {"enum", {"hand_back", "hand_back_with_gaps", "keep_working", "hand_back_blocked"}}}));
  EXPECT_EQ(schema["properties"]["why"]["description"], "One breath. What you would tell the human.");
  EXPECT_EQ(schema["properties"]["focus"]["description"],
            "Required for keep_working. The one next move. Empty otherwise.");
  EXPECT_EQ(schema["properties"]["gaps"]["description"],
            "Required for hand_back_with_gaps. Goes on the receipt. Empty otherwise.");
  EXPECT_EQ(schema["properties"]["wall"]["description"],
            "Required for hand_back_blocked. Goes on the receipt. Empty otherwise.");
  for (const auto& [name, property] : schema["properties"].items()) {
    EXPECT_FALSE(property.contains("minLength")) << name;
    EXPECT_EQ(property["type"], "string") << name;
  }
}

TEST(LiteIntentPrompt, FocusAndConversationOrTheirFallbacks) {
  struct Case {
    std::string focus;
    std::string conversation;
    std::string prompt;
  };
  const Case cases[] = {
      {"finish the form", "User:\nBuild a login",
       "They tagged Roduzazed with this (current focus, may be empty):\nfinish the form\n\n"
       "Conversation so far:\nUser:\nBuild a login"},
      {"", "User:\nBuild a login",
       "They tagged Roduzazed with this (current focus, may be empty):\n"
       "(none — they only tagged in. Recover from the conversation.)\n\nConversation so far:\nUser:\nBuild a login"},
      {"finish the form", "",
       "They tagged Roduzazed with this (current focus, may be empty):\nfinish the form\n\n"
       "Conversation so far:\n(none — only the trigger)"},
  };
  for (const Case& c : cases) EXPECT_EQ(intent_mint_prompt(c.focus, c.conversation), c.prompt);
}

TEST(LiteHandbackReceipt, OnlyANonEmptyRegularFileExists) {
  TempDir project;
  const fs::path receipt = project.path() / kReceipt;
  struct Case {
    const char* name;
    std::function<void()> make;
    bool exists;
  };
  const std::vector<Case> cases = {
      {"missing", [] {}, false},
      {"zero bytes", [&] { write_text(receipt, ""); }, false},
      {"blanks", [&] { write_text(receipt, "  \n "); }, true},
      {"written", [&] { write_text(receipt, "# Handback\n"); }, true},
      {"folder", [&] { fs::create_directories(receipt); }, false},
      {"link to a file",
       [&] {
         write_text(project.path() / "real.md", "# Handback\n");
         fs::create_directories(receipt.parent_path());
         fs::create_symlink(project.path() / "real.md", receipt);
       },
       false},
  };
  for (const Case& c : cases) {
    fs::remove_all(project.path() / "_RoduzazedHandback");
    c.make();
    EXPECT_EQ(handback_receipt_exists(project.path().string(), kReceipt), c.exists) << c.name;
  }
}

TEST(LiteHandbackReceipt, ReadTrimmedAndCutAtTheLimit) {
  TempDir project;
  const fs::path receipt = project.path() / kReceipt;
  const std::string exact(kReceiptTextLimit, 'a');
  // "é" is two bytes: the last one starts at byte 47999 and would end past the limit.
  const std::string split = std::string(kReceiptTextLimit - 1, 'b') + "é" + "tail";
  struct Case {
    const char* name;
    std::string content;  // written as it is
    std::string read;
  };
  const std::vector<Case> cases = {
      {"trimmed", "\n  # Handback\n\nDone.  \n", "# Handback\n\nDone."},
      {"blanks", " \n\t ", "(receipt is empty)"},
      {"invalid UTF-8", "# Handback \xff\xfe", "(receipt unreadable)"},
      {"exactly the limit after trimming", "  " + exact + "\n", exact},
      {"one byte over", exact + "z", exact + "\n\n(receipt truncated)"},
      {"limit inside a character", split, std::string(kReceiptTextLimit - 1, 'b') + "\n\n(receipt truncated)"},
  };
  for (const Case& c : cases) {
    write_text(receipt, c.content);
    EXPECT_EQ(read_handback_receipt(project.path().string(), kReceipt), c.read) << c.name;
  }
  fs::remove(receipt);
  EXPECT_EQ(read_handback_receipt(project.path().string(), kReceipt), "(receipt unreadable)");
}

LiteStanding minted_standing() {
  LiteStanding standing;
  standing.outcome_intent = " A login page ";
  standing.handback_trigger = " Hand back when /login works. ";
  standing.receipt_must_contain = " The route. ";
  standing.receipt_path = std::string(" ") + kReceipt + " ";
  return standing;
}

TEST(LiteAuditPrompt, ClaimedStopReceiptAndWhatWasMadeOnDisk) {
  EXPECT_EQ(handback_audit_prompt(minted_standing(), "  # Handback  ", " Created (1)\n- /src/login.ts "),
            "━━━ CLAIMED STOP ━━━\n\noutcome_intent:\nA login page\n\nhandback_trigger:\nHand back when /login "
            "works.\n\nreceipt_must_contain:\nThe route.\n\nreceipt path: " +
                std::string(kReceipt) +
                "\n\n━━━ RECEIPT ━━━\n\n# Handback\n\n━━━ MADE ON DISK ━━━\n\nCreated (1)\n- /src/login.ts");
  // Empty values are inserted as they are, without fallbacks.
  EXPECT_EQ(handback_audit_prompt(LiteStanding{}, "", ""),
            "━━━ CLAIMED STOP ━━━\n\noutcome_intent:\n\n\nhandback_trigger:\n\n\nreceipt_must_contain:\n\n\n"
            "receipt path: \n\n━━━ RECEIPT ━━━\n\n\n\n━━━ MADE ON DISK ━━━\n\n");
}

std::string fix(const std::string& label, const std::string& text) {
  return "Open `" + std::string(kReceipt) + "` and add a section headed `" + label +
         "` with this substance. Keep the rest of the receipt. Do not rewrite the whole file.\n\n" + text;
}

TEST(LiteHandbackDecision, EachVerdictWithItsTextsOrTheirFallbacks) {
  using records::HandbackVerdict;
  struct Case {
    const char* name;
    records::HandbackAudit audit;
    std::string fallback;
    HandbackOutcome outcome;
  };
  const LiteFinish done_why{"done", "Useful.", std::nullopt};
  const LiteFinish done_fallback{"done", "Built /login.", std::nullopt};
  const std::vector<Case> cases = {
      {"hand back", {HandbackVerdict::kHandBack, "Useful.", "", "", ""}, " Built /login. ", done_why},
      {"hand back, no why", {HandbackVerdict::kHandBack, "", "", "", ""}, " Built /login. ", done_fallback},
      {"gaps", {HandbackVerdict::kHandBackWithGaps, "Useful.", "", "No tests.", ""}, "Built /login.",
       HandbackReceiptFix{fix("Gaps", "No tests."), done_why}},
      {"gaps from why", {HandbackVerdict::kHandBackWithGaps, "Useful.", "", "", ""}, "Built /login.",
       HandbackReceiptFix{fix("Gaps", "Useful."), done_why}},
      {"gaps from the fallback", {HandbackVerdict::kHandBackWithGaps, "", "", "", ""}, " Built /login. ",
       HandbackReceiptFix{fix("Gaps", "Built /login."), done_fallback}},
      {"gaps, nothing at all", {HandbackVerdict::kHandBackWithGaps, "", "", "", ""}, "  ",
       LiteFinish{"done", "", std::nullopt}},
      {"keep working", {HandbackVerdict::kKeepWorking, "Not yet.", "Wire the form.", "", ""}, "Built /login.",
       HandbackKeepWorking{"Wire the form."}},
      {"keep working from why", {HandbackVerdict::kKeepWorking, "Not yet.", "", "", ""}, "Built /login.",
       HandbackKeepWorking{"Not yet."}},
      {"keep working from the fallback", {HandbackVerdict::kKeepWorking, "", "", "", ""}, " Built /login. ",
       HandbackKeepWorking{"Built /login."}},
      {"keep working, nothing at all", {HandbackVerdict::kKeepWorking, "", "", "", ""}, "",
       LiteFinish{"done", "", std::nullopt}},
      {"blocked", {HandbackVerdict::kHandBackBlocked, "Stuck.", "", "", "No database."}, "Built /login.",
       HandbackReceiptFix{fix("Wall", "No database."), LiteFinish{"blocked", "Stuck.", "No database."}}},
      {"blocked from the fallback", {HandbackVerdict::kHandBackBlocked, "", "", "", ""}, "Built /login.",
       HandbackReceiptFix{fix("Wall", "Built /login."), LiteFinish{"blocked", "Built /login.", "Built /login."}}},
      {"blocked, nothing at all", {HandbackVerdict::kHandBackBlocked, "", "", "", ""}, " ",
       LiteFinish{"blocked", "", "Handback blocked."}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decide_handback_outcome(c.audit, minted_standing(), c.fallback), c.outcome) << c.name;
  }
}

TEST(LiteIntentJson, TheThreeTermsUnderTheirKeys) {
  records::IntentMint mint{"A login page", "Hand back when it works.", "The route."};
  EXPECT_EQ(lite_intent_json(mint), Json({{"outcome_intent", "A login page"},
                                          {"handback_trigger", "Hand back when it works."},
                                          {"receipt_must_contain", "The route."}}));
}

}  // namespace
}  // namespace quorvex::orchestrator::lite
