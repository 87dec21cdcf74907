#include "brain/mutation_ledger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "brain/mutation_paths.h"
#include "paths/path_forms.h"
#include "sqlite/sqlite.h"
#include "testing/brain_store_fixture.h"
#include "testing/temp_dir.h"

namespace quorvex::brain {
namespace {

constexpr char kEmptySnapshotId[] = "sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

class LedgerTest : public quorvex::testing::BrainStoreTest {
 protected:
  void record(const Json& mutation) {
    auto recorded = record_workspace_mutation(store(), mutation);
    ASSERT_TRUE(recorded) << recorded.error();
  }

  Json latest(std::optional<std::string_view> path = std::nullopt) {
    auto found = latest_applied_mutation(store(), path);
    EXPECT_TRUE(found) << found.error();
    return (found && *found) ? **found : Json(nullptr);
  }

  static Json edit(const std::string& id, const std::string& path, const std::string& before,
                   const std::string& after, const std::string& thread = "thread-1",
                   const std::string& created_at = "2026-12-17T10:00:00Z") {
    return Json{{"id", id},
                {"threadId", thread},
                {"createdAt", created_at},
                {"files", Json::array({Json{{"path", path}, {"beforeContent", before}, {"afterContent", after}}})}};
  }
};

TEST(LedgerSnapshotTest, AddressesExactlyTheStoredBytes) {
  struct Case {
    std::string text;
    std::uint64_t byte_length;
    std::uint64_t line_count;
  };
  for (const Case& c : std::vector<Case>{{"", 0, 0}, {"a", 1, 1}, {"a\n", 2, 2}, {"a\nb", 3, 2},
                                         {"a\r\nb\n", 5, 3}, {"a\r\r\nb", 5, 2}, {"x\ry", 3, 1}}) {
    FileSnapshot snapshot = snapshot_file_content(c.text);
    EXPECT_EQ(snapshot.content, c.text);
    EXPECT_EQ(snapshot.byte_length, c.byte_length) << c.text;
    EXPECT_EQ(snapshot.line_count, c.line_count) << c.text;
    EXPECT_EQ(snapshot.id, "sha256:" + snapshot.sha256);
  }
  EXPECT_EQ(snapshot_file_content("").id, kEmptySnapshotId);
  EXPECT_EQ(snapshot_file_content("abc").sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Texts that differ only in line endings are different snapshots.
  EXPECT_NE(snapshot_file_content("a\r\nb").id, snapshot_file_content("a\nb").id);
  EXPECT_NE(snapshot_file_content("a\r\r\nb").id, snapshot_file_content("a\r\nb").id);
}

TEST(LedgerPathTest, NormalisesToOneLeadingSlashAndForwardSlashes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  \\src\\app.ts  ", "/src/app.ts"}, {"//a//b", "/a/b"}, {"a///b", "/a//b"}, {"/", "/"},
      {"", "/"},                            {"src/app.ts", "/src/app.ts"},         {"a////b", "/a//b"}};
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(paths::rooted_path_form_merging_slash_pairs(input), expected) << input;
  }
}

TEST_F(LedgerTest, RejectsMissingIdOrFilesBeforeOpeningTheStore) {
  // On a closed store object any use of the store fails: the refusal comes before it.
  store().close();
  const std::vector<std::pair<Json, std::string>> cases = {
      {Json{{"id", "   "}, {"files", Json::array({Json{{"path", "a"}}})}}, "mutation.id is required"},
      {Json{{"id", 7}, {"files", Json::array({Json{{"path", "a"}}})}}, "mutation.id is required"},
      {Json{{"files", Json::array({Json{{"path", "a"}}})}}, "mutation.id is required"},
      {Json{{"id", "m1"}, {"files", Json::array()}}, "mutation.files is required"},
      {Json{{"id", "m1"}, {"files", Json::object()}}, "mutation.files is required"},
      {Json{{"id", "m1"}}, "mutation.files is required"},
      {Json::array(), "mutation.id is required"}};
  for (const auto& [mutation, error] : cases) {
    auto recorded = record_workspace_mutation(store(), mutation);
    ASSERT_FALSE(recorded) << mutation.dump();
    EXPECT_EQ(recorded.error(), error);
  }
}

TEST_F(LedgerTest, EntryWithoutPathLeavesTheLedgerUnchanged) {
  record(edit("m0", "kept.ts", "x", "y"));
  for (const Json& bad_entry : {Json{{"afterContent", "z"}}, Json{{"path", "  "}}, Json{{"path", 3}}, Json("a")}) {
    Json mutation = {{"id", "m1"},
                     {"files", Json::array({Json{{"path", "a.ts"}, {"afterContent", "new text"}}, bad_entry})}};
    auto recorded = record_workspace_mutation(store(), mutation);
    ASSERT_FALSE(recorded);
    EXPECT_EQ(recorded.error(), "mutation file path is required");
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM workspace_mutations"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM workspace_mutation_files"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM file_snapshots WHERE content = 'new text'"), 0);
}

TEST_F(LedgerTest, FillsDefaultsAndStoresOptionalFields) {
  record(Json{{"id", " m1 "},
              {"createdAt", "2026-12-17T10:00:00Z"},
              {"threadId", "  "},
              {"turnId", 5},
              {"files", Json::array({Json{{"path", " \\src\\app.ts "}, {"afterContent", "hello"}, {"range", nullptr}},
                                     Json{{"path", "b"}, {"operation", " create "}, {"mode", "full"},
                                          {"blockId", "blk"}, {"args", Json{{"z", 1}, {"a", 2}}}}})}});
  EXPECT_EQ(text("SELECT tool_name || '|' || status || '|' || summary_json FROM workspace_mutations WHERE id = 'm1'"),
            "workspace_mutation|applied|{}");
  EXPECT_EQ(count("SELECT COUNT(*) FROM workspace_mutations WHERE thread_id IS NULL AND turn_id IS NULL "
                  "AND rolled_back_at IS NULL AND created_at = '2026-12-17T10:00:00Z'"),
            1);
  EXPECT_EQ(text("SELECT operation FROM workspace_mutation_files WHERE path = '/src/app.ts'"), "modify");
  EXPECT_EQ(text("SELECT range_json FROM workspace_mutation_files WHERE path = '/src/app.ts'"), "null");
  EXPECT_EQ(count("SELECT args_json IS NULL FROM workspace_mutation_files WHERE path = '/src/app.ts'"), 1);
  EXPECT_EQ(text("SELECT before_snapshot_id FROM workspace_mutation_files WHERE path = '/src/app.ts'"),
            kEmptySnapshotId);
  EXPECT_EQ(text("SELECT operation || mode || block_id || args_json FROM workspace_mutation_files WHERE path = '/b'"),
            "createfullblk{\"a\":2,\"z\":1}");
  EXPECT_EQ(count("SELECT byte_length + line_count FROM file_snapshots WHERE id = '" +
                  std::string(kEmptySnapshotId) + "'"),
            0);

  Json detail = latest();
  EXPECT_EQ(detail["id"], "m1");
  EXPECT_TRUE(detail["threadId"].is_null());
  EXPECT_EQ(detail["summary"], Json::object());
  EXPECT_FALSE(detail.contains("toolCallId"));
  EXPECT_FALSE(detail.contains("rawEventStorageId"));
  ASSERT_EQ(detail["files"].size(), 2u);
  EXPECT_EQ(detail["files"][0]["path"], "/b");  // ordered by path
  EXPECT_EQ(detail["files"][1]["afterContent"], "hello");
  EXPECT_EQ(detail["files"][1]["beforeContent"], "");
  EXPECT_TRUE(detail["files"][1]["mode"].is_null());
}

// The folders a file's write made come back with the file, rooted; a row kept before folders were
// recorded (or one whose list cannot be read) loads with none.
TEST_F(LedgerTest, KeepsTheFoldersAWriteMadeAndLoadsRowsWithoutThem) {
  record(Json{{"id", "m1"},
              {"createdAt", "2026-12-17T10:00:00Z"},
              {"files", Json::array({Json{{"path", "docs/guide/a.md"},
                                          {"operation", "create"},
                                          {"afterContent", "a"},
                                          {"createdFolders", Json::array({"docs/guide", " /docs ", 7, ""})}},
                                     Json{{"path", "docs/guide/b.md"}, {"operation", "create"}, {"afterContent", "b"}},
                                     Json{{"path", "c.md"}, {"afterContent", "c"}, {"createdFolders", "x"}}})}});
  Json detail = latest();
  ASSERT_EQ(detail["files"].size(), 3u);
  EXPECT_EQ(detail["files"][0]["path"], "/c.md");
  EXPECT_EQ(detail["files"][0]["createdFolders"], Json::array());
  EXPECT_EQ(detail["files"][1]["createdFolders"], Json::array({"/docs/guide", "/docs"}));
  EXPECT_EQ(detail["files"][2]["createdFolders"], Json::array());

  exec("UPDATE workspace_mutation_files SET created_folders_json = NULL WHERE path = '/docs/guide/a.md';"
       "UPDATE workspace_mutation_files SET created_folders_json = 'not a list' WHERE path = '/c.md'");
  detail = latest();
  ASSERT_EQ(detail["files"].size(), 3u);
  for (const Json& file : detail["files"]) EXPECT_EQ(file["createdFolders"], Json::array()) << file.dump();
  EXPECT_EQ(detail["files"][1]["afterContent"], "a");
}

TEST_F(LedgerTest, KeepsLineEndingsSoUndoRestoresTheFileByteForByte) {
  const std::string crlf = "a\r\nb\n";
  const std::string mixed = "x\r\r\ny\r\n";
  record(edit("m1", "win.txt", crlf, mixed));
  record(edit("m2", "unix.txt", "a\nb\n", "x\r\ny\n"));

  Json first = latest("win.txt");
  ASSERT_EQ(first["files"].size(), 1u);
  EXPECT_EQ(first["files"][0]["beforeContent"], crlf);
  EXPECT_EQ(first["files"][0]["afterContent"], mixed);
  EXPECT_EQ(first["files"][0]["beforeSha256"], snapshot_file_content(crlf).sha256);
  EXPECT_EQ(count("SELECT byte_length * 10 + line_count FROM file_snapshots WHERE sha256 = '" +
                  snapshot_file_content(crlf).sha256 + "'"),
            53);
  Json second = latest("unix.txt");
  EXPECT_EQ(second["files"][0]["beforeContent"], "a\nb\n");
  EXPECT_EQ(second["files"][0]["afterContent"], "x\r\ny\n");
  EXPECT_EQ(count("SELECT COUNT(*) FROM file_snapshots"), 4);
}

TEST_F(LedgerTest, SharedSnapshotsLiveUntilTheLastReferenceGoes) {
  record(edit("m1", "a.ts", "one", "same", "t1"));
  record(edit("m2", "b.ts", "two", "same", "t2"));
  const std::string shared_id = snapshot_file_content("same").id;
  EXPECT_EQ(count("SELECT COUNT(*) FROM file_snapshots WHERE id = '" + shared_id + "'"), 1);

  auto connection = connect();
  auto deleted = delete_thread_mutations(connection, {"t1"});
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_EQ(*deleted, 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM file_snapshots WHERE id = '" + shared_id + "'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM file_snapshots WHERE content = 'one'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM workspace_mutation_files"), 1);

  deleted = delete_thread_mutations(connection, {"t2", "t-unknown"});
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_EQ(*deleted, 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM file_snapshots"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM workspace_mutation_files"), 0);
}

TEST_F(LedgerTest, ThreadDeletionRollsBackWithTheCallersTransaction) {
  record(edit("m1", "a.ts", "one", "two", "t1"));
  auto connection = connect();
  {
    sqlite::Transaction transaction(connection, sqlite::TransactionMode::kImmediate);
    ASSERT_TRUE(transaction.begun());
    auto deleted = delete_thread_mutations(connection, {"t1"});
    ASSERT_TRUE(deleted) << deleted.error();
    EXPECT_EQ(*deleted, 1);
    // The caller's later step fails: nothing of the ledger part may stay deleted.
    transaction.rollback();
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM workspace_mutations"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM workspace_mutation_files"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM file_snapshots"), 2);
}

TEST_F(LedgerTest, EmptyThreadListRunsNoStatement) {
  // A store without the ledger tables would fail any statement.
  quorvex::testing::TempDir other;
  auto connection = sqlite::Connection::open(other.path() / "empty.sqlite");
  ASSERT_TRUE(connection);
  auto deleted = delete_thread_mutations(*connection, {});
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_EQ(*deleted, 0);
  EXPECT_FALSE(delete_thread_mutations(*connection, {"t1"}));
}

TEST_F(LedgerTest, LatestLookupsByPathAndOverall) {
  EXPECT_TRUE(latest().is_null());
  record(edit("m1", "src/app.ts", "a", "b", "t", "2026-12-17T10:00:00Z"));
  record(edit("m2", "other.ts", "c", "d", "t", "2026-12-17T11:00:00Z"));
  EXPECT_EQ(latest()["id"], "m2");
  EXPECT_EQ(latest("   ")["id"], "m2");
  EXPECT_EQ(latest("src\\app.ts")["id"], "m1");
  EXPECT_EQ(latest("/src/app.ts")["id"], "m1");
  EXPECT_TRUE(latest("missing.ts").is_null());
}

TEST_F(LedgerTest, SameSecondOrdersByGreaterIdAndUnreadableTimesSortLast) {
  record(edit("m-b", "a.ts", "1", "2", "t", "2026-12-17T10:00:00.100Z"));
  record(edit("m-a", "a.ts", "2", "3", "t", "2026-12-17T10:00:00.900Z"));
  record(edit("m-z", "a.ts", "3", "4", "t", "not a time"));
  EXPECT_EQ(latest("a.ts")["id"], "m-b");
}

TEST_F(LedgerTest, RolledBackMutationsAreSkipped) {
  record(edit("m1", "a.ts", "1", "2", "t", "2026-12-17T10:00:00Z"));
  record(edit("m2", "a.ts", "2", "3", "t", "2026-12-17T10:00:05Z"));
  ASSERT_TRUE(mark_mutation_rolled_back(store(), "m2", std::string("m3"), std::string("2026-12-17T10:01:00Z")));
  EXPECT_EQ(text("SELECT status || '|' || rolled_back_at || '|' || rollback_mutation_id FROM workspace_mutations "
                 "WHERE id = 'm2'"),
            "rolled_back|2026-12-17T10:01:00Z|m3");
  EXPECT_EQ(latest("a.ts")["id"], "m1");
  ASSERT_TRUE(mark_mutation_rolled_back(store(), "m1", std::nullopt, std::nullopt));
  EXPECT_EQ(count("SELECT rollback_mutation_id IS NULL FROM workspace_mutations WHERE id = 'm1'"), 1);
  EXPECT_EQ(count("SELECT rolled_back_at IS NOT NULL FROM workspace_mutations WHERE id = 'm1'"), 1);
  EXPECT_TRUE(latest().is_null());

  ASSERT_TRUE(mark_mutation_rolled_back(store(), "no-such-id", std::nullopt, std::nullopt));
  EXPECT_EQ(count("SELECT COUNT(*) FROM workspace_mutations"), 2);
}

TEST_F(LedgerTest, AnUndoIsNeverTheLatestChangeToUndoButIsListed) {
  record(edit("m1", "a.ts", "1", "2", "t", "2026-12-17T10:00:00Z"));
  record(edit("m2", "a.ts", "2", "3", "t", "2026-12-17T10:00:05Z"));
  Json undo = edit("u2", "a.ts", "3", "2", "t", "2026-12-17T10:00:09Z");
  undo["toolName"] = "workspace_undo";
  record(undo);
  ASSERT_TRUE(mark_mutation_rolled_back(store(), "m2", std::string("u2"), std::nullopt));
  EXPECT_EQ(latest("a.ts")["id"], "m1");
  EXPECT_EQ(latest()["id"], "m1");
  auto listed = applied_mutations_since(store(), std::nullopt, 10);
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0]["id"], "u2");
  EXPECT_EQ((*listed)[1]["id"], "m1");
}

TEST_F(LedgerTest, ListsTheAppliedMutationsSinceATimeNewestFirst) {
  record(edit("m1", "a.ts", "1", "2", "t", "2026-12-17T09:00:00Z"));
  record(edit("m2", "a.ts", "2", "3", "t", "2026-12-17T10:00:00Z"));
  record(edit("m3", "b.ts", "x", "y", "t", "2026-12-17T11:00:00Z"));
  record(edit("m4", "b.ts", "y", "z", "t", "2026-12-17T12:00:00Z"));
  ASSERT_TRUE(mark_mutation_rolled_back(store(), "m4", std::nullopt, std::nullopt));
  const auto ids = [](const Json& list) {
    std::vector<std::string> out;
    for (const Json& entry : list) out.push_back(entry["id"].get<std::string>());
    return out;
  };
  auto since = applied_mutations_since(store(), std::string_view("2026-12-17T10:00:00Z"), 10);
  ASSERT_TRUE(since) << since.error();
  EXPECT_EQ(ids(*since), (std::vector<std::string>{"m3", "m2"}));
  EXPECT_EQ((*since)[0]["files"][0]["afterContent"], "y");
  auto all = applied_mutations_since(store(), std::nullopt, 10);
  ASSERT_TRUE(all) << all.error();
  EXPECT_EQ(ids(*all), (std::vector<std::string>{"m3", "m2", "m1"}));
  auto blank = applied_mutations_since(store(), std::string_view("  "), 2);
  ASSERT_TRUE(blank) << blank.error();
  EXPECT_EQ(ids(*blank), (std::vector<std::string>{"m3", "m2"}));
}

TEST_F(LedgerTest, DetailToleratesBadSummaryAndMissingSnapshots) {
  record(edit("m1", "a.ts", "before", "after"));
  {
    auto connection = connect();
    ASSERT_TRUE(connection.exec("UPDATE workspace_mutations SET summary_json = 'not json'; "
                                "DELETE FROM file_snapshots WHERE content = 'after'"));
  }
  Json detail = latest();
  EXPECT_TRUE(detail["summary"].is_null());
  EXPECT_EQ(detail["files"][0]["beforeContent"], "before");
  EXPECT_EQ(detail["files"][0]["afterContent"], "");
  EXPECT_EQ(detail["files"][0]["afterSha256"], snapshot_file_content("after").sha256);

  auto connection = connect();
  for (const Json& row : {Json{{"id", 1}}, Json::object(), Json("m1")}) {
    auto loaded = load_mutation_detail(connection, row);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), "mutation id missing");
  }
}

TEST_F(LedgerTest, RecordingAnIdAgainReplacesItWhole) {
  Json first = {{"id", "m1"},
                {"summary", Json{{"n", 1}}},
                {"files", Json::array({Json{{"path", "a.ts"}, {"afterContent", "only in first"}},
                                       Json{{"path", "b.ts"}, {"afterContent", "b"}}})}};
  record(first);
  Json second = {{"id", "m1"},
                 {"files", Json::array({Json{{"path", "c.ts"}, {"afterContent", "c1"}},
                                        Json{{"path", "/c.ts"}, {"afterContent", "c2"}}})}};
  record(second);
  EXPECT_EQ(count("SELECT COUNT(*) FROM workspace_mutations"), 1);
  EXPECT_EQ(text("SELECT group_concat(path) FROM workspace_mutation_files WHERE mutation_id = 'm1'"), "/c.ts");
  EXPECT_EQ(latest()["files"][0]["afterContent"], "c2");
  EXPECT_EQ(latest()["summary"], Json::object());
  EXPECT_EQ(count("SELECT COUNT(*) FROM file_snapshots WHERE content IN ('only in first', 'b', 'c1')"), 0);
}

TEST_F(LedgerTest, ARecordedAgainMutationKeepsTheTextsOtherRowsStillPointTo) {
  record(edit("m0", "other.ts", "shared before", "shared after", "t0"));
  Json first = {{"id", "m1"},
                {"files", Json::array({Json{{"path", "a.ts"}, {"beforeContent", "shared before"},
                                            {"afterContent", "only m1"}},
                                       Json{{"path", "a.ts"}, {"afterContent", "shared after"}}})}};
  record(first);
  EXPECT_EQ(count("SELECT COUNT(*) FROM file_snapshots WHERE content = 'only m1'"), 0)
      << "the entry the later one for the same path replaced leaves no text behind";
  record(edit("m1", "b.ts", "", "new", "t1"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM file_snapshots WHERE content IN ('shared before', 'shared after')"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM file_snapshots"), 4);  // m0's two, m1's empty text and "new"
  record(edit("m2", "c.ts", "new", "newer", "t1"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM file_snapshots"), 5);
}

class LedgerUndoPathTest : public ::testing::Test {
 protected:
  quorvex::testing::TempDir root_;
  quorvex::testing::TempDir outside_;
};

TEST_F(LedgerUndoPathTest, ResolvesInsideTheWorkspace) {
  auto resolved = resolve_ledger_path_in_workspace(root_.path(), "/src//./app.ts");
  ASSERT_TRUE(resolved) << resolved.error();
  EXPECT_EQ(*resolved, std::filesystem::weakly_canonical(root_.path()) / "src" / "app.ts");
}

TEST_F(LedgerUndoPathTest, RefusesPathsThatLeaveTheWorkspace) {
  std::filesystem::create_directory_symlink(outside_.path(), root_.path() / "link");
  std::filesystem::create_symlink(outside_.path() / "target.txt", root_.path() / "file-link.txt");
  for (const std::string& path : std::vector<std::string>{"/../escape.txt", "a/../../escape.txt", "..\\escape.txt", "/", "  ", "/./",
                                 "/link/escape.txt", "/file-link.txt", std::string("a\0b", 3)}) {
    auto resolved = resolve_ledger_path_in_workspace(root_.path(), path);
    ASSERT_FALSE(resolved) << path;
    EXPECT_EQ(resolved.error(), mutation_path_outside_workspace_error()) << path;
  }
}

}  // namespace
}  // namespace quorvex::brain
