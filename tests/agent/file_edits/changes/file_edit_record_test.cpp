// Change entries read into file-edit records, and the single-hunk diffs of edits.

#include "agent/file_edits/changes/file_edit_record.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "agent/core/arguments/tool_input.h"

namespace quorvex::tools::wire {
namespace {

// The record of a change entry given as JSON, read as the stored entries are.
std::optional<FileEditRecord> file_edit_record_json(const Json& entry) {
  return file_edit_record(read_tool_input_or_empty<FileChangeEntry>(entry));
}

TEST(FileEditRecord, ReadsChangeEntries) {
  struct Case {
    std::string name;
    Json entry;
    std::optional<FileEditRecord> record;
  };
  const Case cases[] = {
      {"create without bytes", {{"kind", "create"}, {"path", "a.ts"}, {"content_bytes", 0}}, std::nullopt},
      {"create with bytes_written",
       {{"kind", "create"}, {"path", " a.ts "}, {"bytes_written", 12}},
       FileEditRecord{"create", "a.ts", "", "", false, 12}},
      {"content_bytes wins",
       {{"kind", "edit"}, {"path", "a"}, {"content_bytes", 3}, {"bytes_written", 9}},
       FileEditRecord{"edit", "a", "", "", false, 3}},
      {"fractional bytes are no integer",
       {{"kind", "create"}, {"path", "a"}, {"content_bytes", 2.5}, {"bytes_written", 4}},
       FileEditRecord{"create", "a", "", "", false, 4}},
      {"bytes beyond the signed range",
       {{"kind", "create"}, {"path", "a"}, {"content_bytes", 18446744073709551615ull}},
       std::nullopt},
      {"no kind, new content only",
       {{"path", "n.ts"}, {"new_content", "x\r\ny"}, {"content_bytes", 4}},
       FileEditRecord{"create", "n.ts", "", "x\ny", false, 4}},
      {"no kind, old content",
       {{"path", "n.ts"}, {"old_content", "a\r\n"}, {"new_content", "b\r\n"}, {"complete_file", true}},
       FileEditRecord{"edit", "n.ts", "a\n", "b\n", true, 0}},
      {"Create is not create",
       {{"kind", "Create"}, {"path", "a"}},
       FileEditRecord{"Create", "a", "", "", false, 0}},
      {"nothing named", {{"kind", "edit"}, {"old_content", "x"}}, std::nullopt},
      {"no path but content",
       {{"kind", "edit"}, {"new_content", "x"}},
       FileEditRecord{"edit", "", "", "x", false, 0}},
      {"complete_file needs true",
       {{"path", "a"}, {"old_content", "o"}, {"complete_file", "true"}},
       FileEditRecord{"edit", "a", "o", "", false, 0}},
      {"not an object", Json::array({1}), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(file_edit_record_json(c.entry), c.record) << c.name;
}

TEST(FileEditRecord, UnifiedDiffs) {
  struct Case {
    std::string old_text, new_text;
    std::optional<std::string> diff;
  };
  const Case cases[] = {
      {"a\nb\nc", "a\nB\nc", "```diff\n--- p\n+++ p\n@@ -2,1 +2,1 @@\n-b\n+B\n```"},
      {"a\nb", "a\nb\nc", "```diff\n--- p\n+++ p\n@@ -2,0 +3,1 @@\n+c\n```"},
      {"", "x", "```diff\n--- p\n+++ p\n@@ -1,1 +1,1 @@\n-\n+x\n```"},
      {"same", "same", std::nullopt},
      {"", "", std::nullopt},
      {"a\nb\nc\n", "a\nc\n", "```diff\n--- p\n+++ p\n@@ -2,1 +1,0 @@\n-b\n```"},
      {"a\r\nb", "a\nb", "```diff\n--- p\n+++ p\n@@ -1,1 +1,1 @@\n-a\r\n+a\n```"},
      // The tail stops where it would reach into the common head: "x x" to "x x x" adds one line.
      {"x\nx", "x\nx\nx", "```diff\n--- p\n+++ p\n@@ -2,0 +3,1 @@\n+x\n```"},
      {"a\n", "a", "```diff\n--- p\n+++ p\n@@ -2,1 +1,0 @@\n-\n```"},
      {"\nx", "\ny", "```diff\n--- p\n+++ p\n@@ -2,1 +2,1 @@\n-x\n+y\n```"},
      {"", "\n", "```diff\n--- p\n+++ p\n@@ -1,0 +2,1 @@\n+\n```"},
      {"a\nb\nc\nd", "a\nX\nY\nd", "```diff\n--- p\n+++ p\n@@ -2,2 +2,2 @@\n-b\n-c\n+X\n+Y\n```"},
      {"x\ny", "", "```diff\n--- p\n+++ p\n@@ -1,2 +1,1 @@\n-x\n-y\n+\n```"},
      {"\u00e9t\u00e9\n", "\u00e9t\u00e9!\n",
       "```diff\n--- p\n+++ p\n@@ -1,1 +1,1 @@\n-\u00e9t\u00e9\n+\u00e9t\u00e9!\n```"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(render_unified_diff(c.old_text, c.new_text, "p"), c.diff) << c.old_text;
}

TEST(FileEditRecord, CountsLines) {
  EXPECT_EQ(count_text_lines(""), 0);
  EXPECT_EQ(count_text_lines("\n"), 1);
  EXPECT_EQ(count_text_lines("a\nb\n"), 2);
  EXPECT_EQ(count_text_lines("a\nb"), 2);
  EXPECT_EQ(count_text_lines("a\n\n"), 2);
}

TEST(FileEditRecord, ReadsStoredTurnEntriesAndDiffsThem) {
  EXPECT_EQ(file_edit_record_json(Json{{"path", " a.ts "}, {"old_content", "x\r\ny"}, {"new_content", "z"},
                                       {"bytes_written", 2}, {"complete_file", true}}),
            (FileEditRecord{"edit", "a.ts", "x\ny", "z", true, 2}));
  EXPECT_EQ(file_edit_record_json(Json{{"path", "n.ts"}, {"content_bytes", 2.5}, {"bytes_written", 3}})->content_bytes, 3);
  EXPECT_EQ(file_edit_record_json(Json{{"path", "n.ts"}}), std::nullopt);  // a create without bytes
  EXPECT_EQ(file_edit_record_json(Json{{"content_bytes", 0}}), std::nullopt);
  EXPECT_EQ(file_edit_record_json(Json{{"new_content", "x"}, {"kind", "edit"}})->path, "");

  struct Case {
    std::string old_text, new_text, diff;
  };
  const std::vector<Case> cases = {
      {"a\nb", "a\nb\nc", "```diff\n--- p\n+++ p\n@@ -2,0 +3,1 @@\n+c\n```"},
      {"a\nb\nc", "a\nc", "```diff\n--- p\n+++ p\n@@ -2,1 +1,0 @@\n-b\n```"},
      {"", "x\n", "```diff\n--- p\n+++ p\n@@ -0,0 +1,1 @@\n+x\n```"},
      {"x\r\ny", "x\r\nz", "```diff\n--- p\n+++ p\n@@ -2,1 +2,1 @@\n-y\n+z\n```"},
      {"a\na", "a\na\na", "```diff\n--- p\n+++ p\n@@ -2,0 +3,1 @@\n+a\n```"},
  };
  for (const Case& c : cases) EXPECT_EQ(render_unified_diff(c.old_text, c.new_text, "p"), c.diff) << c.new_text;
  EXPECT_EQ(render_unified_diff("same", "same", "p"), std::nullopt);
  EXPECT_EQ(render_unified_diff("", "", "p"), std::nullopt);
}

}  // namespace
}  // namespace quorvex::tools::wire
