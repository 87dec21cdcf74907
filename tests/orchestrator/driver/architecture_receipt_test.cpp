#include "orchestrator/driver/architecture_receipt.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/record_json.h"
#include "records/stored/verification_receipts.h"

namespace quorvex::orchestrator {
namespace {

using records::BuildCheckReceipt;
using records::ReceiptConsoleEntry;
using records::RenderCheckReceipt;

std::vector<Json> receipts(const char* json_array) { return Json::parse(json_array).get<std::vector<Json>>(); }

BuildCheckReceipt build(std::string status, std::string label, std::string ecosystem, std::string detail) {
  BuildCheckReceipt receipt;
  receipt.status = std::move(status);
  receipt.command = "npm run build";
  receipt.label = std::move(label);
  receipt.ecosystem = std::move(ecosystem);
  receipt.cwd = ".";
  receipt.summary = "Automatic build check.";
  receipt.detail = std::move(detail);
  return receipt;
}

RenderCheckReceipt render(std::string status, std::string url, std::string detail,
                          std::optional<std::vector<ReceiptConsoleEntry>> exceptions) {
  RenderCheckReceipt receipt;
  receipt.status = std::move(status);
  receipt.url = std::move(url);
  receipt.label = "vite preview";
  receipt.ecosystem = "vite";
  receipt.cwd = ".";
  receipt.preview_command = "npm run preview";
  receipt.uncaught_exceptions = std::move(exceptions);
  receipt.load_phase = "ready";
  receipt.summary = "Automatic render check.";
  receipt.detail = std::move(detail);
  return receipt;
}

template <class... Checks>
std::vector<Json> kept(const Checks&... checks) {
  return {records::to_json_value(checks)...};
}

constexpr const char* kDemand = "MAKE SURE YOU ADDRESS THIS FAILURE IN THIS TURN. DO NOT ALLOW CRUFT TO COMPOUND.\n";

TEST(ArchitectureReceiptTest, RendersEachBlockExactly) {
  BuildCheckReceipt blank_label = build("passed", "", "cargo", "");
  blank_label.command = "cargo build";
  Json other = records::to_json_value(build("failed", "make", "c", "x"));
  other["kind"] = "manual_check";
  struct Case {
    const char* name;
    std::vector<Json> receipts;
    std::string expected;
  };
  const Case cases[] = {
      {"passed build: four lines", kept(build("passed", " npm run build ", "node", "")),
       "ARCHITECTURE AUTOMATIC BUILD \u2014 just ran and marked: Success\n"
       "Current architecture receipt. Not agent prose.\n"
       "Command: npm run build\n"
       "Ecosystem: node\n"},
      {"failed build with nothing but its verdict", kept(build("failed", "", " ", "")),
       std::string("ARCHITECTURE AUTOMATIC BUILD \u2014 just ran and marked: Failure\n"
                   "Current architecture receipt. Not agent prose.\n\n") +
           kDemand},
      {"failed build with everything", kept(build("failed", "make", "c", "  It broke. ")),
       std::string("ARCHITECTURE AUTOMATIC BUILD \u2014 just ran and marked: Failure\n"
                   "Current architecture receipt. Not agent prose.\n"
                   "Command: make\nEcosystem: c\n\nIt broke.\n\n") +
           kDemand},
      {"the command never stands in for a blank label", kept(blank_label),
       "ARCHITECTURE AUTOMATIC BUILD \u2014 just ran and marked: Success\n"
       "Current architecture receipt. Not agent prose.\n"
       "Ecosystem: cargo\n"},
      {"passed render check still lists its exceptions",
       kept(render("passed", "http://127.0.0.1:5173/", "not shown",
                   std::vector<ReceiptConsoleEntry>{{" app.js:3 ", " boom ", {}, {}, {}}, {"  ", "bang", {}, {}, {}}})),
       "ARCHITECTURE AUTOMATIC RENDER \u2014 just ran and marked: Success\n"
       "Current architecture receipt. Not agent prose.\n"
       "URL: http://127.0.0.1:5173/\nEcosystem: vite\nLoad phase: ready\n"
       "Uncaught exceptions:\n- [app.js:3] boom\n- bang\n"},
      {"failed render check with an empty exception list",
       kept(render("failed", "", " blank page ", std::vector<ReceiptConsoleEntry>{})),
       std::string("ARCHITECTURE AUTOMATIC RENDER \u2014 just ran and marked: Failure\n"
                   "Current architecture receipt. Not agent prose.\n"
                   "Ecosystem: vite\nLoad phase: ready\n\nblank page\n\n") +
           kDemand},
      {"other kinds, statuses and values that are no check's receipt are left out",
       [&] {
         std::vector<Json> list = kept(build("Failed", "a", "", ""), build("skipped", "b", "", ""));
         list.push_back(other);
         for (const char* loose : {R"("text")", "5", R"({"kind":"automatic_build_check","status":"failed"})"})
           list.push_back(Json::parse(loose));
         list.push_back(records::to_json_value(render("failed", "", "", std::nullopt)));
         return list;
       }(),
       std::string("ARCHITECTURE AUTOMATIC RENDER \u2014 just ran and marked: Failure\n"
                   "Current architecture receipt. Not agent prose.\n"
                   "Ecosystem: vite\nLoad phase: ready\n\n") +
           kDemand},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> text = render_architecture_receipt(c.receipts);
    ASSERT_TRUE(text.has_value()) << c.name;
    EXPECT_EQ(*text, c.expected) << c.name;
  }
}

TEST(ArchitectureReceiptTest, ListsOnlyTheFirstEightExceptionsThatHaveAText) {
  std::vector<ReceiptConsoleEntry> exceptions;
  for (int i = 0; i < 10; ++i) exceptions.push_back({"", i == 2 ? " " : "e" + std::to_string(i), {}, {}, {}});
  RenderCheckReceipt check = render("passed", "", "", exceptions);
  check.ecosystem = "";
  check.load_phase = "";
  const std::optional<std::string> text = render_architecture_receipt(kept(check));
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text,
            "ARCHITECTURE AUTOMATIC RENDER \u2014 just ran and marked: Success\n"
            "Current architecture receipt. Not agent prose.\n"
            "Uncaught exceptions:\n- e0\n- e1\n- e3\n- e4\n- e5\n- e6\n- e7\n");
}

TEST(ArchitectureReceiptTest, NothingTakesPartGivesNothing) {
  for (const char* list : {"[]", R"([{"kind":"lint","status":"failed"},{"kind":"automatic_build_check",
                                     "status":"failed"}, null, [1]])", "upper"}) {
    const std::vector<Json> given =
        std::string_view(list) == "upper" ? kept(build("FAILED", "", "", "")) : receipts(list);
    EXPECT_FALSE(render_architecture_receipt(given).has_value()) << list;
    EXPECT_TRUE(failed_check_labels(given).empty()) << list;
    EXPECT_FALSE(has_failed_automatic_check(given)) << list;
    EXPECT_FALSE(render_close_challenge(given).has_value()) << list;
  }
}

TEST(ArchitectureReceiptTest, FailedLabelsAreListedOnceInOrderOfFirstAppearance) {
  const std::vector<Json> given = kept(build("passed", "", "", ""), build("failed", "one", "", ""),
                                       render("failed", "", "", std::nullopt), build("failed", "two", "", ""));
  EXPECT_EQ(failed_check_labels(given), (std::vector<std::string>{"BUILD", "RENDER"}));
  EXPECT_TRUE(has_failed_automatic_check(given));
  EXPECT_EQ(render_close_challenge(given),
            "You marked the Outcome Intent as fully delivered (mark_outcome_as_fully_delivered). Architecture still "
            "reports the following failed automatic check(s): BUILD / RENDER.\n\n"
            "If this failed state is unexpected, provide a message to the coding agent to resolve it in this turn. "
            "Do not allow cruft to compound.\n"
            "If this failed state is expected, you may call mark_outcome_as_fully_delivered again to close.");

  const std::vector<Json> twice = kept(render("failed", "", "", std::nullopt), render("failed", "", "", std::nullopt));
  EXPECT_EQ(failed_check_labels(twice), (std::vector<std::string>{"RENDER"}));
}

}  // namespace
}  // namespace quorvex::orchestrator
