// A file mutation recorded in the brain store's mutation ledger and rolled back as the window does
// it (the latest applied mutation of the file, its text before written back through the workspace
// write path, the mutation marked rolled back): the file comes back byte for byte, line endings,
// missing final line break and multi-byte text included.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "brain/history_stores.h"
#include "brain/mutation_ledger.h"
#include "paths/brain_paths.h"
#include "agent/core/tool_result.h"
#include "agent/tools/edit/edit_ledger_entry.h"
#include "agent/tools/edit/edit_workspace.h"
#include "records/record_json.h"

namespace quorvex::tools::edit {
namespace {

// The JSON the ledger stores for a record.
Json ledger_json(const LedgerRecord& record) { return records::to_json_value(record.edit); }


class EditLedgerRollbackTest : public testing::EditWorkspaceTest {
 protected:
  brain::HistoryStore& store() {
    if (!store_) {
      auto folder = paths::workspace_brain_dir(home_.app_paths(), ws_);
      EXPECT_TRUE(folder.ok());
      auto opened = stores_.open(*folder / paths::kBrainFileName);
      EXPECT_TRUE(opened.ok()) << opened.error();
      store_ = std::move(opened).value();
    }
    return *store_;
  }

  brain::HistoryStores stores_;
  std::shared_ptr<brain::HistoryStore> store_;
};

TEST_F(EditLedgerRollbackTest, RollingBackRestoresTheExactBytes) {
  struct Case {
    std::string name;
    std::string before;  // empty with `create`: the file does not exist yet
    std::string tool;
    Json arguments;  // "path" is the case's own file
    std::string after;
  };
  const std::vector<Case> cases = {
      {"CRLF file",
       "one\r\ntwo\r\nthree\r\n",
       "files_make_edits",
       {{"exact_text_to_replace", "two"}, {"replacement_text", "2"}},
       "one\r\n2\r\nthree\r\n"},
      {"no final line break",
       "alpha\nbeta",
       "files_make_edits",
       {{"exact_text_to_replace", "beta"}, {"replacement_text", "gamma"}},
       "alpha\ngamma"},
      {"multi-byte text",
       "größe → 𝔘𝔫𝔦𝔠𝔬𝔡𝔢\n",
       "files_make_edits",
       {{"exact_text_to_replace", "→"}, {"replacement_text", "⇒"}},
       "größe ⇒ 𝔘𝔫𝔦𝔠𝔬𝔡𝔢\n"},
      {"all three at once",
       "ä\r\nö\r\nü",
       "files_prepend_or_append_to_exact_match_text",
       {{"prepend_or_append", "append"}, {"exact_text", "ö"}, {"text", "!"}},
       "ä\r\nö!\r\nü"},
      {"lone CRs and a CRLF pair",
       "a\r\r\nb\rc",
       "files_make_edits",
       {{"exact_text_to_replace", "c"}, {"replacement_text", "d"}},
       "a\r\nb\rd"},
      {"a new file", "", "files_create_new", {{"content", "fresh\r\ntext"}}, "fresh\ntext"},
  };
  int serial = 0;
  for (const Case& c : cases) {
    const bool create = c.tool == "files_create_new";
    const std::string name = "f" + std::to_string(serial) + ".txt";
    const std::string rooted = "/" + name;
    if (!create) put(name, c.before);
    Json arguments = c.arguments;
    arguments["path"] = name;
    const ToolCall call{"call-" + std::to_string(serial), c.tool, "t", arguments};
    const EditResult result = apply_edit_call(context(), call, {});
    ASSERT_EQ(result.receipt.status, "done") << c.name << ": " << tool_result_json(result.outcome()).dump();
    ASSERT_EQ(bytes_of(name), c.after) << c.name;

    // Recorded as the window records it.
    const std::string id = "mutation-" + std::to_string(serial++);
    const std::vector<LedgerRecord> records = edit_ledger_records(id, call, result.writes, "thread-1");
    ASSERT_EQ(records.size(), 1u) << c.name;
    EXPECT_EQ(records[0].root, ws_) << c.name;
    ASSERT_TRUE(brain::record_workspace_mutation(store(), ledger_json(records[0]))) << c.name;

    // Rolled back as the window rolls it back.
    auto latest = brain::latest_applied_mutation(store(), std::string_view(rooted));
    ASSERT_TRUE(latest.ok() && *latest) << c.name;
    const Json& detail = **latest;
    EXPECT_EQ(detail["id"], id) << c.name;
    EXPECT_EQ(detail["threadId"], "thread-1") << c.name;
    ASSERT_EQ(detail["files"].size(), 1u) << c.name;
    const Json& file = detail["files"][0];
    EXPECT_EQ(file["path"], rooted) << c.name;
    EXPECT_EQ(file["operation"], create ? "create" : "modify") << c.name;
    EXPECT_EQ(file["afterContent"], c.after) << c.name;
    EXPECT_EQ(file["beforeContent"], c.before) << c.name;
    const workspace::FolderScope scope{std::string("thread-1"), std::nullopt};
    if (create) {
      ASSERT_TRUE(workspace::delete_path_in_scope(*lanes_, workspace::ChangingWindow{*registry_, "main"},
                                                  scope, file["path"].get<std::string>(), hooks_))
          << c.name;
    } else {
      auto restored = workspace::write_file_in_scope(
          *lanes_, workspace::ChangingWindow{*registry_, "main"}, scope, file["path"].get<std::string>(),
          file["beforeContent"].get<std::string>(), "user", hooks_);
      ASSERT_TRUE(restored.ok()) << c.name << ": " << restored.error();
    }
    ASSERT_TRUE(brain::mark_mutation_rolled_back(store(), id, std::nullopt, std::nullopt)) << c.name;

    if (create) {
      EXPECT_FALSE(exists(name)) << c.name;
    } else {
      EXPECT_EQ(bytes_of(name), c.before) << c.name;
    }
    auto after_rollback = brain::latest_applied_mutation(store(), std::string_view(rooted));
    ASSERT_TRUE(after_rollback.ok()) << c.name;
    EXPECT_FALSE(*after_rollback) << c.name;  // nothing applied is left to undo
  }
}

TEST(MutationLedgerRecords, OneRecordPerBoundFolder) {
  const ToolCall call{"c1", " files.make_edits ", "t", Json::object()};
  const std::vector<FileWrite> writes = {{"/ws", paths::RootedPath::from_text("/a.ts"), true, "a", "b", 1},
                                         {"/ref", paths::RootedPath::from_text("/r.ts"), false, "", "r", 1},
                                         {"/ws", paths::RootedPath::from_text("/c.ts"), true, "c", "d", 1}};
  const std::vector<LedgerRecord> records = edit_ledger_records("m1", call, writes, std::string(" "));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].root, "/ws");
  EXPECT_EQ(ledger_json(records[0]), (Json{{"id", "m1"},
                                       {"toolCallId", "c1"},
                                       {"toolName", "files_make_edits"},
                                       {"files", Json::array({Json{{"path", "/a.ts"},
                                                                   {"operation", "modify"},
                                                                   {"beforeContent", "a"},
                                                                   {"afterContent", "b"}},
                                                              Json{{"path", "/c.ts"},
                                                                   {"operation", "modify"},
                                                                   {"beforeContent", "c"},
                                                                   {"afterContent", "d"}}})}}));
  EXPECT_EQ(ledger_json(records[1])["files"][0]["operation"], "create");
  EXPECT_TRUE(edit_ledger_records("m2", call, {}, std::nullopt).empty());
}

TEST(MutationLedgerRecords, WrittenByteForByte) {
  const ToolCall call{"c1", "files_create_new", "t", Json::object()};
  const std::vector<FileWrite> writes = {{"/ws", paths::RootedPath::from_text("/n.ts"), false, "", "x\r\n\u00e9", 4}};
  const std::vector<LedgerRecord> with_thread = edit_ledger_records("m1", call, writes, std::string(" t-9 "));
  ASSERT_EQ(with_thread.size(), 1u);
  EXPECT_EQ(ledger_json(with_thread[0]).dump(),
            R"({"files":[{"afterContent":"x\r\né","beforeContent":"","operation":"create","path":"/n.ts"}],)"
            R"("id":"m1","threadId":"t-9","toolCallId":"c1","toolName":"files_create_new"})");
  const std::vector<LedgerRecord> without_thread = edit_ledger_records("m2", call, writes, std::nullopt);
  ASSERT_EQ(without_thread.size(), 1u);
  EXPECT_EQ(ledger_json(without_thread[0]).dump(),
            R"({"files":[{"afterContent":"x\r\né","beforeContent":"","operation":"create","path":"/n.ts"}],)"
            R"("id":"m2","toolCallId":"c1","toolName":"files_create_new"})");
}

}  // namespace
}  // namespace quorvex::tools::edit
