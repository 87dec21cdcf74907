// CURRENT VERSIONS as text: the deposit under its title, the measure of its entries, the status line of an
// inspected path and the refresh of a held deposit.

#include "agent/current_versions/deposit_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "agent/core/round/file_seat.h"
#include "agent/current_versions/deposit_entries.h"
#include "agent/current_versions/deposit_stored_form.h"

namespace quorvex::tools {
namespace {

const std::string kTitle =
    "\u2501\u2501\u2501 CURRENT VERSIONS \u2501\u2501\u2501\nSeated inspect / create / edit bodies. Use as filesystem "
    "truth.\n";

using records::CurrentVersionsDeposit;

// The stored deposit read.
CurrentVersionsDeposit read_text_deposit(const Json& stored) { return read_current_versions_deposit(stored).value(); }

std::string section(const std::string& head, const std::string& fence, const std::string& body) {
  return "###### FILE\n" + head + "\n```" + fence + "\n" + body + "\n```\n###### END FILE";
}

TEST(CurrentVersionsText, RendersTheDeposit) {
  const Json deposit = {
      {"entries",
       {{{"path", "/docs/g.md"},
         {"blocks",
          {{{"path", "docs/g.md"}, {"start", 6}, {"end", 9}, {"totalLines", 9}, {"content", "six"}, {"id", "b"}},
           {{"path", "docs/g.md"}, {"start", 1}, {"end", 5}, {"totalLines", 9}, {"content", "one"}}}}},
        {{"path", "/a.ts"}, {"blocks", {{{"path", "a.ts"}, {"completeFile", true}, {"content", "let a;\r\n"}}}}},
        {{"path", "/web"}, {"blocks", {{{"path", "web"}, {"webResearch", true}, {"content", "w"}}}}}}},
      {"blocks", {{{"path", "ignored.ts"}, {"completeFile", true}, {"content", "no"}}}}};
  EXPECT_EQ(render_current_versions_text(read_text_deposit(deposit)),
            kTitle + section("lines: 1-5 of 9 \u2014 PARTIAL FILE FOR BREVITY. CALL inspect_file.\nsourceFile: /docs/g.md",
                             "md", "one") +
                "\n\n" + section("lines: 6-9 of 9\nsourceFile: /docs/g.md", "md", "six") + "\n\n" +
                section("lines: (FULL FILE REPRESENTED)\nsourceFile: /a.ts", "ts", "let a;\n"));

  const Json top_level = {{"entries", {{{"path", "/web"}, {"blocks", {{{"path", "w"}, {"terminalOutput", true}}}}}}},
                          {"blocks",
                           {{{"sourceFile", "z.sh"}, {"start", 3}, {"content", "z"}},
                            {{"sourceFile", "y.sh"}, {"start", 1}, {"content", "y"}}}}};
  EXPECT_EQ(render_current_versions_text(read_text_deposit(top_level)),
            kTitle + section("lines: 3\nsourceFile: /z.sh", "sh", "z") + "\n\n" +
                section("lines: 1\nsourceFile: /y.sh", "sh", "y"));

  const Json all_web = {{"entries", {{{"path", "/w"}, {"blocks", {{{"path", "w"}, {"webResearch", true}}}}}}},
                        {"blocks", {{{"path", "w"}, {"webResearch", true}}}}};
  EXPECT_EQ(render_current_versions_text(read_text_deposit(all_web)), std::nullopt);
  EXPECT_EQ(render_current_versions_text(CurrentVersionsDeposit()), std::nullopt);
}

TEST(CurrentVersionsText, MeasuresEntries) {
  const Json block = {{"path", "é.md"}, {"completeFile", true}, {"content", "ü"}};
  const std::size_t chars = std::string("###### FILE\nlines: (FULL FILE REPRESENTED)\nsourceFile: /e.md\n```md\nu\n```\n"
                                        "###### END FILE")
                                .size();
  const Json deposit = {{"entries",
                         {{{"path", "é.md"}, {"blocks", {block, block}}, {"retainWakes", 2}},
                          {{"path", "/none"}, {"retainWakes", 2.0}},
                          {{"path", "/huge"}, {"retainWakes", 18446744073709551615u}},
                          {{"path", "/"}, {"blocks", {block}}},
                          {{"path", 3}}}}};
  EXPECT_EQ(measure_current_versions_entries(read_text_deposit(deposit)),
            (std::vector<CurrentVersionsEntryMeasure>{{"/é.md", 2 * chars, 2}, {"/none", 0, 6}, {"/huge", 0, 6}}));
  EXPECT_TRUE(measure_current_versions_entries(read_text_deposit(Json{{"entries", "x"}})).empty());
}

TEST(CurrentVersionsText, RefreshesAHeldDeposit) {
  const Json block = {{"path", "a.md"}, {"completeFile", true}, {"content", "A"}};
  const std::string rendered = kTitle + section("lines: (FULL FILE REPRESENTED)\nsourceFile: /a.md", "md", "A");
  using Paths = std::optional<std::vector<std::string>>;
  const struct {
    const char* name;
    std::optional<CurrentVersionsDeposit> deposit;
    std::vector<Json> blocks;
    Paths paths;
    bool reset;
    bool set;
    std::vector<std::string> held_paths;
    std::string text;
  } cases[] = {
      {"reset empties even with blocks", read_text_deposit(Json{{"entries", {{{"path", "/b.md"}}}}}), {block}, std::nullopt, true, true, {}, ""},
      {"blocks into a missing deposit", std::nullopt, {block}, std::nullopt, false, true, {"/a.md"}, rendered},
      {"blocks with an empty path list are kept", std::nullopt, {block}, Paths(std::vector<std::string>{}), false,
       true, {"/a.md"}, rendered},
      {"blocks then their own path", std::nullopt, {block}, Paths(std::vector<std::string>{"a.md"}), false, true,
       {"/a.md"}, rendered},
      {"an empty path list alone empties", std::nullopt, {}, Paths(std::vector<std::string>{}), false, true, {}, ""},
      {"nothing changes nothing", std::nullopt, {}, std::nullopt, false, false, {}, "before"},
  };
  for (const auto& each : cases) {
    std::optional<CurrentVersionsDeposit> deposit = each.deposit;
    std::string text = "before";
    EXPECT_EQ(refresh_current_versions(deposit, text, read_deposit_blocks(each.blocks), each.paths, each.reset), each.set)
        << each.name;
    EXPECT_EQ(text, each.text) << each.name;
    if (each.set) {
      ASSERT_TRUE(deposit) << each.name;
      EXPECT_EQ(collect_current_versions_paths(*deposit), each.held_paths) << each.name;
    } else {
      EXPECT_FALSE(deposit) << each.name;
    }
  }
}

TEST(CurrentVersionsText, StatusLineOfAnInspectedPath) {
  struct Case {
    std::string path;
    std::string status;
    std::optional<std::int64_t> start, end, total;
    std::string line;
  };
  const Case cases[] = {
      {"/a", "empty", {}, {}, {}, "/a: file exists but has no sealable body."},
      {"/a", "failed", {}, {}, {}, "/a: inspect failed."},
      {"/a", "partial", 1, 200, 900, "/a: appended lines 1-200 of 900 \u2014 PARTIAL. CALL inspect_file again for next page."},
      {"/a", "partial", 1, {}, 900, "/a: partial."},
      {"/a", "missing", {}, {}, {}, "/a: no such file."},
      {"/a", "complete", 1, 12, {}, "/a: appended lines 1-12 \u2014 complete."},
      {"/a", "complete", {}, {}, 12, "/a: already complete in CURRENT VERSIONS."},
      {"/a", "directory", {}, {}, {}, "/a: directory, not a file."},
      {"/a", "Missing", {}, {}, {}, "/a: Missing."},
      {"", "missing", {}, {}, {}, "(unknown path): no such file."},
  };
  for (const Case& each : cases) {
    wire::InspectSeat seat;
    seat.path = each.path;
    seat.status = each.status;
    seat.appended_start = each.start;
    seat.appended_end = each.end;
    seat.total_lines = each.total;
    EXPECT_EQ(wire::inspect_seat_status_line(seat), each.line) << each.status;
  }
}

}  // namespace
}  // namespace quorvex::tools
