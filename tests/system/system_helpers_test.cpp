// Line counts and diffs, folder copies, terminal event records, version candidates, path checks,
// watch keys and the result slot waits.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "paths/path_checks.h"
#include "runtime/result_slot.h"
#include "support/copy_dir.h"
#include "support/line_diff.h"
#include "support/watch_key.h"
#include "system/terminal_event_record.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quorvex::system {
namespace {

namespace fs = std::filesystem;

TEST(LineDiff, CountsAndRendersPositionByPosition) {
  struct Case {
    std::string old_text, new_text;
    support::ChangedLines counts;
  } cases[] = {
      {"a\nb", "a\nc\nd", {2, 1}}, {"same\n", "same\n", {0, 0}},
      {"", "x", {1, 1}},            // the empty text is one empty line
      {"a\r\nb", "a\nb", {1, 1}},   // carriage returns belong to the line
      {"a\nb", "x\na\nb", {3, 2}},  // no alignment
      {"a\nb\nc", "a\nB", {1, 2}},
      {"x\ny", "", {1, 2}},
      {"a\n", "a", {0, 1}},  // a final line feed leaves a last empty line
  };
  for (const Case& c : cases) {
    EXPECT_EQ(support::count_changed_lines(c.old_text, c.new_text), c.counts) << c.old_text << " -> " << c.new_text;
  }
  EXPECT_EQ(support::render_line_diff("a", "b", "/f.txt"), "--- a/f.txt\n+++ b/f.txt\n-a\n+b");
  EXPECT_EQ(support::render_line_diff("k\nold\ngone", "k\nnew", "/g"), "--- a/g\n+++ b/g\n k\n-old\n+new\n-gone");
  EXPECT_EQ(support::render_line_diff("x\ny", "", "/gone.txt"), "--- a/gone.txt\n+++ b/gone.txt\n-x\n+\n-y");
  EXPECT_EQ(support::render_line_diff("a\nb", "a\nc\nd", "/f"), "--- a/f\n+++ b/f\n a\n-b\n+c\n+d");
}

TEST(CopyDir, CopiesTheTreeAndSkipsLinks) {
  testing::TempDir dir;
  const fs::path source = dir.path() / "src";
  fs::create_directories(source / "sub" / "deeper");
  std::ofstream(source / "a.txt") << "A";
  std::ofstream(source / "sub" / "deeper" / "b.txt") << "B";
  fs::create_symlink(source / "a.txt", source / "link");
  fs::create_directories(dir.path() / "out");
  std::ofstream(dir.path() / "out" / "a.txt") << "old";

  ASSERT_TRUE(support::copy_dir_recursive(source, dir.path() / "out").ok());
  EXPECT_EQ(testing::read_text(dir.path() / "out" / "a.txt"), "A");
  EXPECT_EQ(testing::read_text(dir.path() / "out" / "sub" / "deeper" / "b.txt"), "B");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "out" / "link")));
  EXPECT_FALSE(support::copy_dir_recursive(dir.path() / "missing", dir.path() / "out2").ok());
}

TEST(TerminalEventRecord, SplitsThePacket) {
  auto record = split_text_and_boundary("s1", R"({"text":"done","boundary":{"exit":0}})");
  const std::string packet = R"({\"text\":\"done\",\"boundary\":{\"exit\":0}})";
  EXPECT_EQ(OrderedJson(record).dump(),
            R"({"sessionId":"s1","receipt":"done","boundary":{"exit":0},"packet":")" + packet + R"("})");
  auto broken = split_text_and_boundary("s2", "not json");
  EXPECT_EQ(broken.receipt, "");
  EXPECT_TRUE(broken.boundary.is_null());
  EXPECT_EQ(broken.packet, "not json");
  EXPECT_EQ(split_text_and_boundary("s3", R"({"text":7})").receipt, "");
}

TEST(VersionCandidate, ReadsAndWrites) {
  auto candidate = parse_version_candidate(
      Json{{"name", " node "}, {"version", " 20.1 "}, {"path", 3}, {"default", true}, {"nearest", "true"}});
  ASSERT_TRUE(candidate);
  EXPECT_EQ(*candidate, (VersionCandidate{"node", "20.1", "", true, false, false}));
  EXPECT_EQ(
      version_candidate_to_json(*candidate).dump(),
      R"({"name":"node","version":"20.1","path":"","default":true,"inDeclaredRange":false,"nearest":false})");
  EXPECT_FALSE(parse_version_candidate(Json{{"name", "  "}}));
  EXPECT_FALSE(parse_version_candidate(Json::array()));
}

TEST(PathChecks, ExistingPathsAndWorkspaceRoots) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "f") << "x";
  EXPECT_EQ(*paths::require_existing_path(" " + (dir.path() / "f").string() + "\t"), dir.path() / "f");
  EXPECT_EQ(paths::require_existing_path(" \t").error(), "Path is empty.");
  EXPECT_EQ(paths::require_existing_path(" /no/such ").error(), "Path not found: /no/such");

  EXPECT_EQ(*paths::canonical_path_string(" " + (dir.path() / "." / "").string()),
            fs::canonical(dir.path()).string());
  EXPECT_EQ(paths::canonical_path_string((dir.path() / "f").string()).error(), "Workspace root must be a folder.");
  EXPECT_EQ(paths::canonical_path_string("/").error(),
            "Open a project folder \u2014 the filesystem root cannot be a Vantor workspace.");

  EXPECT_EQ(support::watch_key_for_path("C:\\work\\app"), "C:/work/app");
}

TEST(ResultSlot, WaitsForTheProducer) {
  runtime::ResultSlot<std::string> slot;
  slot.put("ready");
  EXPECT_EQ(*runtime::wait_for_slot_timeout(slot, std::chrono::hours(1)), std::optional<std::string>("ready"));
  EXPECT_EQ(*runtime::wait_for_slot_timeout(slot, std::chrono::milliseconds(1)), std::nullopt);  // taken out before

  std::thread producer([&slot] { slot.put("later"); });
  EXPECT_EQ(*runtime::wait_for_slot(slot), "later");
  producer.join();

  slot.poison();
  EXPECT_EQ(runtime::wait_for_slot(slot).error(), "Internal desktop state lock failed.");
  EXPECT_EQ(runtime::wait_for_slot_timeout(slot, std::chrono::milliseconds(1)).error(),
            "Internal desktop state lock failed.");
}

}  // namespace
}  // namespace quorvex::system
