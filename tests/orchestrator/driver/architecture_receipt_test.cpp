#include "orchestrator/driver/architecture_receipt.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quorvex::orchestrator {
namespace {

std::vector<Json> receipts(const char* json_array) { return Json::parse(json_array).get<std::vector<Json>>(); }

constexpr const char* kDemand = "MAKE SURE YOU ADDRESS THIS FAILURE IN THIS TURN. DO NOT ALLOW CRUFT TO COMPOUND.\n";

TEST(ArchitectureReceiptTest, RendersEachBlockExactly) {
  struct Case {
    const char* name;
    const char* receipts;
    std::string expected;
  };
  const Case cases[] = {
      {"passed build: four lines",
       R"([{"kind":"automatic_build_check","status":"passed","label":" npm run build ","ecosystem":"node",
            "resultClassification":"compile_error","purposeSettlement":"why"}])",
       "ARCHITECTURE AUTOMATIC BUILD \u2014 just ran and marked: Success\n"
       "Current architecture receipt. Not agent prose.\n"
       "Command: npm run build\n"
       "Ecosystem: node\n"},
      {"failed build with nothing but an unclassified failure",
       R"([{"kind":"automatic_build_check","status":"failed","resultClassification":"unclassified_failure"}])",
       std::string("ARCHITECTURE AUTOMATIC BUILD \u2014 just ran and marked: Failure\n"
                   "Current architecture receipt. Not agent prose.\n\n") +
           kDemand},
      {"failed build with everything",
       R"([{"kind":"automatic_build_check","status":"failed","label":"make","command":"not used",
            "ecosystem":"c","resultClassification":"compile_error","purposeSettlement":"  It broke. ",
            "purposeAnswer":"no","detail":"no"}])",
       std::string("ARCHITECTURE AUTOMATIC BUILD \u2014 just ran and marked: Failure\n"
                   "Current architecture receipt. Not agent prose.\n"
                   "Command: make\nEcosystem: c\nClassification: compile_error\n\nIt broke.\n\n") +
           kDemand},
      {"command used only when label is absent; a label of another type gives no command",
       R"([{"kind":"automatic_build_check","status":"passed","command":"cargo build"},
           {"kind":"automatic_build_check","status":"passed","label":5,"command":"cargo build"}])",
       "ARCHITECTURE AUTOMATIC BUILD \u2014 just ran and marked: Success\n"
       "Current architecture receipt. Not agent prose.\n"
       "Command: cargo build\n\n"
       "ARCHITECTURE AUTOMATIC BUILD \u2014 just ran and marked: Success\n"
       "Current architecture receipt. Not agent prose.\n"},
      {"blank settlement and empty answer: no purpose, detail not looked at",
       R"([{"kind":"automatic_build_check","status":"failed","purposeSettlement":"  ","purposeAnswer":"",
            "detail":"not shown"}])",
       std::string("ARCHITECTURE AUTOMATIC BUILD \u2014 just ran and marked: Failure\n"
                   "Current architecture receipt. Not agent prose.\n\n") +
           kDemand},
      {"detail used when neither purpose member is a string",
       R"([{"kind":"automatic_build_check","status":"failed","purposeAnswer":3,"detail":" shown "}])",
       std::string("ARCHITECTURE AUTOMATIC BUILD \u2014 just ran and marked: Failure\n"
                   "Current architecture receipt. Not agent prose.\n\nshown\n\n") +
           kDemand},
      {"passed render check still lists its exceptions",
       R"([{"kind":"automatic_render_check","status":"passed","url":"http://127.0.0.1:5173/","ecosystem":"vite",
            "loadPhase":"load","detail":"not shown",
            "uncaughtExceptions":[{"text":" boom ","source":" app.js:3 "},{"text":"bang","source":"  "}]}])",
       "ARCHITECTURE AUTOMATIC RENDER \u2014 just ran and marked: Success\n"
       "Current architecture receipt. Not agent prose.\n"
       "URL: http://127.0.0.1:5173/\nEcosystem: vite\nLoad phase: load\n"
       "Uncaught exceptions:\n- [app.js:3] boom\n- bang\n"},
      {"failed render check with an empty exception list",
       R"([{"kind":"automatic_render_check","status":"failed","detail":" blank page ","uncaughtExceptions":[]}])",
       std::string("ARCHITECTURE AUTOMATIC RENDER \u2014 just ran and marked: Failure\n"
                   "Current architecture receipt. Not agent prose.\n\nblank page\n\n") +
           kDemand},
      {"other kinds and statuses are left out",
       R"([{"kind":"manual_check","status":"failed"},{"kind":"automatic_build_check","status":"Failed"},
           {"kind":"automatic_build_check","status":"skipped"}, "text", 5,
           {"kind":"automatic_render_check","status":"failed"}])",
       std::string("ARCHITECTURE AUTOMATIC RENDER \u2014 just ran and marked: Failure\n"
                   "Current architecture receipt. Not agent prose.\n\n") +
           kDemand},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> text = render_architecture_receipt(receipts(c.receipts));
    ASSERT_TRUE(text.has_value()) << c.name;
    EXPECT_EQ(*text, c.expected) << c.name;
  }
}

TEST(ArchitectureReceiptTest, ListsOnlyTheFirstEightExceptionsThatHaveAText) {
  Json check = {{"kind", "automatic_render_check"}, {"status", "passed"}, {"uncaughtExceptions", Json::array()}};
  for (int i = 0; i < 10; ++i) {
    check["uncaughtExceptions"].push_back(Json{{"text", i == 2 ? " " : "e" + std::to_string(i)}});
  }
  const std::optional<std::string> text = render_architecture_receipt(std::vector<Json>{check});
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text,
            "ARCHITECTURE AUTOMATIC RENDER \u2014 just ran and marked: Success\n"
            "Current architecture receipt. Not agent prose.\n"
            "Uncaught exceptions:\n- e0\n- e1\n- e3\n- e4\n- e5\n- e6\n- e7\n");
}

TEST(ArchitectureReceiptTest, NothingTakesPartGivesNothing) {
  for (const char* list : {"[]", R"([{"kind":"lint","status":"failed"},{"kind":"automatic_build_check",
                                     "status":"FAILED"}, null, [1]])"}) {
    const std::vector<Json> given = receipts(list);
    EXPECT_FALSE(render_architecture_receipt(given).has_value()) << list;
    EXPECT_TRUE(failed_check_labels(given).empty()) << list;
    EXPECT_FALSE(has_failed_automatic_check(given)) << list;
    EXPECT_FALSE(render_close_challenge(given).has_value()) << list;
  }
}

TEST(ArchitectureReceiptTest, FailedLabelsAreListedOnceInOrderOfFirstAppearance) {
  const std::vector<Json> given = receipts(R"([
      {"kind":"automatic_build_check","status":"passed"},
      {"kind":"automatic_build_check","status":"failed","label":"one"},
      {"kind":"automatic_render_check","status":"failed"},
      {"kind":"automatic_build_check","status":"failed","label":"two"}])");
  EXPECT_EQ(failed_check_labels(given), (std::vector<std::string>{"BUILD", "RENDER"}));
  EXPECT_TRUE(has_failed_automatic_check(given));
  EXPECT_EQ(render_close_challenge(given),
            "You marked the Outcome Intent as fully delivered (mark_outcome_as_fully_delivered). Architecture still "
            "reports the following failed automatic check(s): BUILD / RENDER.\n\n"
            "If this failed state is unexpected, provide a message to the coding agent to resolve it in this turn. "
            "Do not allow cruft to compound.\n"
            "If this failed state is expected, you may call mark_outcome_as_fully_delivered again to close.");

  const std::vector<Json> twice = receipts(R"([{"kind":"automatic_render_check","status":"failed"},
                                               {"kind":"automatic_render_check","status":"failed"}])");
  EXPECT_EQ(failed_check_labels(twice), (std::vector<std::string>{"RENDER"}));
}

}  // namespace
}  // namespace quorvex::orchestrator
