// The report record and its text: markers, sections, receipt lines, legend lines and numbers.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

#include "layout_audit/layout_audit.h"
#include "layout_audit/layout_audit_report.h"
#include "layout_audit/core/report_text.h"
#include "layout_test_nodes.h"
#include "support/text.h"
#include "testing/child_process.h"
#include "testing/env_guard.h"
#include "testing/temp_dir.h"

namespace quorvex::layout_audit {
namespace {

using test_nodes::box;
using test_nodes::page;

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  for_each_line(text, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

TEST(LayoutAuditReport, TheWorkedSignInExample) {
  LayoutSnapshot s = page(800, 600);
  s.viewport.url = "about:blank";
  s.nodes = {box("a", "Pricing", 680, 16, 96.5, 32), box("button", "Sign in", 24, 16, 120, 40)};
  LayoutReceipts receipts = {
      {ReceiptKind::kBreak, "horizontal-overflow", "document scrollWidth 900 > clientWidth 800"},
      {ReceiptKind::kRecipe, "tracked-eyebrow", "uppercase tracked label sits with an h1"}};
  const LayoutAudit audit = build_layout_audit(s, render_occupancy_grid(s, kLayoutAuditConfig), receipts);
  EXPECT_EQ(audit.viewport_label, "800x600");
  const std::string text = render_layout_audit_text(audit);
  const std::vector<std::string> lines = lines_of(text);
  ASSERT_EQ(lines.size(), 1u + 35u + 9u);
  EXPECT_EQ(lines[0], "\u2501\u2501\u2501 LAYOUT AUDIT \u2501\u2501\u2501");
  EXPECT_EQ(lines[1].rfind("about:blank  800x600  empty=", 0), 0u) << lines[1];
  const std::vector<std::string> tail(lines.begin() + 36, lines.end());
  EXPECT_EQ(tail[0], "");
  EXPECT_EQ(tail[1], "RECEIPTS");
  EXPECT_EQ(tail[2], "  [break] horizontal-overflow  document scrollWidth 900 > clientWidth 800");
  EXPECT_EQ(tail[3], "  [recipe] tracked-eyebrow      uppercase tracked label sits with an h1");
  EXPECT_EQ(tail[4], "");
  EXPECT_EQ(tail[5], "LEGEND");
  EXPECT_EQ(tail[6], "  e1     120.0x40.0   @(   24.0,  16.0) Sign in");
  EXPECT_EQ(tail[7], "  e2      96.5x32.0   @(  680.0,  16.0) Pricing");
  EXPECT_EQ(text.substr(text.size() - std::string("\u2501\u2501\u2501 END LAYOUT AUDIT \u2501\u2501\u2501").size()),
            "\u2501\u2501\u2501 END LAYOUT AUDIT \u2501\u2501\u2501");
}

TEST(LayoutAuditReport, EmptySections) {
  const LayoutSnapshot s = page(100, 100);
  const std::string text = render_layout_audit_text(build_layout_audit(s, render_occupancy_grid(s, kLayoutAuditConfig), {}));
  EXPECT_NE(text.find("\n\nRECEIPTS\n\n\nLEGEND\n\n\u2501\u2501\u2501 END"), std::string::npos) << text;
}

TEST(LayoutAuditReport, LegendLines) {
  LayoutSnapshot s = page(1000, 1000);
  LayoutNode tab = box("div", "", -10.25, 5, 120, 40);
  tab.role = "tab";
  const std::string long_text = std::string(69, 'a') + "\u00E9\u00E9";  // 71 characters
  s.nodes = {box("button", "", 10, 100, 120, 40), tab, box("a", long_text, 10, 200, 123456.75, 40),
             box("button", "wide", 1000, 300, 100, 40) /* x not below the width: not in view */,
             box("button", "thin", 10, 400, 1.9, 40)};
  const LayoutAudit audit = build_layout_audit(s, render_occupancy_grid(s, kLayoutAuditConfig), {});
  ASSERT_EQ(audit.legend.size(), 3u);
  EXPECT_EQ(audit.legend[0], "  e1     120.0x40.0   @(  -10.2,   5.0) ");  // tie to even, minus kept
  EXPECT_EQ(audit.legend[1], "  e2     120.0x40.0   @(   10.0, 100.0) ");
  EXPECT_EQ(audit.legend[2], "  e3   123456.8x40.0   @(   10.0, 200.0) " + std::string(69, 'a') + "\u00E9");
}

TEST(LayoutAuditReport, ReceiptRuleColumn) {
  LayoutSnapshot s = page(10, 10);
  LayoutReceipts receipts = {{ReceiptKind::kSmell, "exactly-twenty-chars", "d"},
                             {ReceiptKind::kSmell, "twenty-two-characters!", "d"},
                             {ReceiptKind::kPass, "x", "d"}};
  const std::vector<std::string> lines =
      lines_of(render_layout_audit_text(build_layout_audit(s, render_occupancy_grid(s, kLayoutAuditConfig), receipts)));
  EXPECT_EQ(lines[38], "  [smell] exactly-twenty-chars d");
  EXPECT_EQ(lines[39], "  [smell] twenty-two-characters! d");
  EXPECT_EQ(lines[40], "  [pass] x                    d");
}

TEST(LayoutAuditReport, ViewportLabelRoundsTiesToEven) {
  for (auto [w, h, label] : {std::tuple{1280.5, 720.5, "1280x720"}, std::tuple{1281.5, 719.5, "1282x720"}}) {
    const LayoutSnapshot s = page(w, h);
    EXPECT_EQ(build_layout_audit(s, render_occupancy_grid(s, kLayoutAuditConfig), {}).viewport_label, label);
  }
}

TEST(LayoutAuditReport, FixedPointNumbers) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {{0.25, 1, "0.2"}, {0.35, 1, "0.3"}, {1.5, 0, "2"},   {2.5, 0, "2"},   {0.5, 0, "0"},
                        {-0.4, 0, "-0"},  {-1.25, 1, "-1.2"}, {1e21, 0, "1000000000000000000000"},
                        {11.3137, 2, "11.31"}, {1.005, 2, "1.00"}};
  for (const Case& c : cases) EXPECT_EQ(fixed(c.value, c.decimals), c.text) << c.value;
}

// The window toolkit sets the user's locale for the whole process; the report's numbers keep their
// decimal point in a locale that writes a decimal comma.
TEST(LayoutAuditReport, NumbersKeepTheirPointInADecimalCommaLocale) {
  quorvex::testing::TempDir locales;
  quorvex::testing::ChildOptions compile;
  compile.args = {"-i", "de_DE", "-f", "UTF-8", (locales.path() / "de_DE.UTF-8").string()};
  const quorvex::testing::ChildResult made = quorvex::testing::run_child("/usr/bin/localedef", compile);
  if (!std::filesystem::exists(locales.path() / "de_DE.UTF-8")) GTEST_SKIP() << "no German locale: " << made.err;
  quorvex::testing::EnvGuard env;
  env.set("LOCPATH", locales.path().string());
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "the German locale does not load";
  char comma[16];
  std::snprintf(comma, sizeof comma, "%.1f", 0.5);
  const std::string printed = comma;
  const std::string ours = fixed(0.5, 1);
  LayoutSnapshot s = page(800, 600);
  s.nodes = {box("button", "Go", 24.25, 16, 120.5, 40)};
  const std::string legend = build_layout_audit(s, render_occupancy_grid(s, kLayoutAuditConfig), {}).legend.at(0);
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(printed, "0,5");  // the locale is in force
  EXPECT_EQ(ours, "0.5");
  EXPECT_EQ(legend, "  e1     120.5x40.0   @(   24.2,  16.0) Go");
}

TEST(LayoutAuditReport, TheEntryPassesReaderErrorsOnAndRepeatsItself) {
  EXPECT_EQ(audit_layout_report_text(Json::object()).error(), "layout snapshot object: missing field `viewport`");
  EXPECT_EQ(audit_layout_report_text(Json(nullptr)).error(),
            "layout snapshot: evaluate returned neither object nor JSON string");
  const Json reply = Json::parse(R"JSON({"result":{"result":{"type":"object","value":{
      "viewport":{"width":800,"height":600,"url":"about:blank","colorScheme":"normal",
                  "bg":"rgb(255, 255, 255)","fg":"rgb(0, 0, 0)"},
      "nodes":[{"tag":"button","text":"Go","x":10,"y":10,"w":100,"h":30}]}}}})JSON");
  Result<std::string> first = audit_layout_report_text(reply);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(audit_layout_report_text(reply).value(), *first);
  EXPECT_NE(first->find("  [meta] color-scheme         scheme=normal body-bg=rgb(255, 255, 255) body-fg=rgb(0, 0, 0)"),
            std::string::npos)
      << *first;
  EXPECT_NE(first->find("  e1     100.0x30.0   @(   10.0,  10.0) Go"), std::string::npos) << *first;
}

}  // namespace
}  // namespace quorvex::layout_audit
