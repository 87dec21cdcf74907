// The snippet library on a real SQLite file in a temporary folder.

#include "snippets/snippet_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "snippets/snippets_db.h"
#include "support/json.h"
#include "testing/temp_dir.h"

namespace quorvex::snippets {
namespace {

using records::StashSnippetInput;

StashSnippetInput input_of(std::string content, std::string note = "") {
  StashSnippetInput input;
  input.content = std::move(content);
  input.note = std::move(note);
  return input;
}

class SnippetStore : public ::testing::Test {
 protected:
  sqlite::Connection open() {
    auto db = open_snippets_db_in(dir_.path() / "data");
    EXPECT_TRUE(db.ok()) << (db.ok() ? "" : db.error());
    // No disk syncs for a scratch file: keeps the many small writes here quick.
    EXPECT_TRUE(db->exec("PRAGMA synchronous=OFF").ok());
    return std::move(db).value();
  }

  SnippetRecord stash(const StashSnippetInput& input, const std::string& creator = "user") {
    auto record = stash_snippet(db_, input, creator);
    EXPECT_TRUE(record.ok()) << (record.ok() ? "" : record.error());
    return record.ok() ? *record : SnippetRecord{};
  }

  // Sorted: snippets stashed within one millisecond share their creation time, so their order is open.
  std::vector<std::string> contents_found(const std::string& query, std::uint32_t limit = 50,
                                          bool for_agent = false) {
    auto found = search_snippets(db_, query, limit, for_agent);
    EXPECT_TRUE(found.ok()) << (found.ok() ? "" : found.error());
    std::vector<std::string> contents;
    if (found.ok()) {
      for (const auto& record : *found) contents.push_back(record.content);
    }
    std::sort(contents.begin(), contents.end());
    return contents;
  }

  testing::TempDir dir_;
  sqlite::Connection db_ = open();
};

TEST_F(SnippetStore, StashStoresTheRecordItGives) {
  StashSnippetInput input = input_of("  keep the spaces  ", "  a note \n");
  input.conversation_id = " thread-1 ";
  input.message_id = "   ";
  input.source_role = "assistant";
  input.agent_visible = false;
  const SnippetRecord stashed = stash(input);

  EXPECT_EQ(stashed.id.size(), 36u);
  EXPECT_EQ(stashed.content, "  keep the spaces  ");
  EXPECT_EQ(stashed.note, "a note");
  EXPECT_EQ(stashed.creator, "user");
  EXPECT_EQ(stashed.conversation_id, "thread-1");
  EXPECT_EQ(stashed.message_id, std::nullopt);
  EXPECT_EQ(stashed.source_role, "assistant");
  EXPECT_EQ(stashed.created_at, stashed.updated_at);
  EXPECT_FALSE(stashed.agent_visible);

  auto read = read_snippet(db_, stashed.id, false);
  ASSERT_TRUE(read.ok()) << read.error();
  ASSERT_TRUE(read->has_value());
  EXPECT_EQ(**read, stashed);
}

TEST_F(SnippetStore, RecordJsonKeepsFieldOrderAndLeavesOutMissingProvenance) {
  SnippetRecord record{"id-1", "text", "", "user", std::nullopt, "m-1", std::nullopt, "t1", "t2", true};
  EXPECT_EQ(OrderedJson(record).dump(),
            R"({"id":"id-1","content":"text","note":"","creator":"user","messageId":"m-1",)"
            R"("createdAt":"t1","updatedAt":"t2","agentVisible":true})");
  record.conversation_id = "c";
  record.source_role = "user";
  record.agent_visible = false;
  EXPECT_EQ(OrderedJson(record).dump(),
            R"({"id":"id-1","content":"text","note":"","creator":"user","conversationId":"c","messageId":"m-1",)"
            R"("sourceRole":"user","createdAt":"t1","updatedAt":"t2","agentVisible":false})");
}

TEST_F(SnippetStore, StashChecksInOrderAndWritesNothingOnFailure) {
  const std::string max_content(kMaxSnippetContentChars, 'x');
  const std::string max_note(kMaxSnippetNoteChars, 'n');
  // A multi-byte character counts once.
  const std::string max_multibyte_note = std::string(kMaxSnippetNoteChars - 1, 'n') + "\xC3\xA9";
  struct Case {
    StashSnippetInput input;
    std::string creator;
    std::string error;  // empty: accepted
  };
  auto with_role = [](std::string role) {
    StashSnippetInput input = input_of("text");
    input.source_role = std::move(role);
    return input;
  };
  const Case cases[] = {
      {input_of(" \t\n\u3000"), "user", "snippet content is empty"},
      {input_of(max_content + "x"), "user", "snippet content exceeds 100000 characters"},
      {input_of(max_content), "user", ""},
      {input_of("text", max_note + "n"), "user", "snippet note exceeds 2000 characters"},
      {input_of("text", "  " + max_note + "\n "), "user", ""},
      {input_of("text", max_multibyte_note), "user", ""},
      {input_of("", "x"), "Agent", "snippet content is empty"},
      {input_of("text"), "Agent", "invalid snippet creator: Agent"},
      {input_of("text"), " user", "invalid snippet creator:  user"},
      {with_role(" user"), "user", "snippet sourceRole must be user or assistant"},
      {with_role("system"), "agent", "snippet sourceRole must be user or assistant"},
      {with_role(""), "user", "snippet sourceRole must be user or assistant"},
      {with_role("user"), "user", ""},
  };
  std::size_t accepted = 0;
  for (const Case& c : cases) {
    auto result = stash_snippet(db_, c.input, c.creator);
    if (c.error.empty()) {
      EXPECT_TRUE(result.ok()) << c.input.content.size() << ": " << (result.ok() ? "" : result.error());
      ++accepted;
    } else {
      ASSERT_FALSE(result.ok()) << c.error;
      EXPECT_EQ(result.error(), c.error);
    }
  }
  EXPECT_EQ(contents_found("").size(), accepted);
}

TEST_F(SnippetStore, AgentSnippetsAreAlwaysVisibleToTheAgent) {
  StashSnippetInput input = input_of("from the agent");
  input.agent_visible = false;
  EXPECT_TRUE(stash(input, "agent").agent_visible);
}

TEST_F(SnippetStore, SearchMatchesWildcardsAndBackslashesLiterally) {
  for (const char* content : {"50% off", "500 off", "a_b", "axb", "back\\slash", "backXslash", "MiXeD Case"}) {
    stash(input_of(content));
  }
  stash(input_of("body", "note holds 50%"));
  EXPECT_EQ(contents_found("50%"), (std::vector<std::string>{"50% off", "body"}));
  EXPECT_EQ(contents_found("a_b"), std::vector<std::string>{"a_b"});
  EXPECT_EQ(contents_found("k\\s"), std::vector<std::string>{"back\\slash"});
  EXPECT_EQ(contents_found("  mixed case "), std::vector<std::string>{"MiXeD Case"});
  EXPECT_EQ(contents_found("%"), (std::vector<std::string>{"50% off", "body"}));
  EXPECT_EQ(contents_found("' OR 1=1 --"), std::vector<std::string>{});
}

TEST_F(SnippetStore, SearchLimitIsClampedAndOrderIsNewestFirst) {
  for (int i = 0; i < 55; ++i) stash(input_of("item " + std::to_string(i)));
  EXPECT_EQ(contents_found("", 0).size(), 1u);
  EXPECT_EQ(contents_found("", 500).size(), 50u);
  EXPECT_EQ(contents_found("   ", 3).size(), 3u);

  auto found = search_snippets(db_, "item", 50, false);
  ASSERT_TRUE(found.ok());
  for (std::size_t i = 1; i < found->size(); ++i) {
    EXPECT_GE((*found)[i - 1].created_at, (*found)[i].created_at);
  }
}

TEST_F(SnippetStore, AgentVariantsSkipHiddenSnippets) {
  StashSnippetInput hidden_input = input_of("hidden");
  hidden_input.agent_visible = false;
  const SnippetRecord hidden = stash(hidden_input);
  const SnippetRecord shown = stash(input_of("shown"));

  EXPECT_EQ(contents_found("", 50, true), std::vector<std::string>{"shown"});
  EXPECT_EQ(contents_found("", 50, false), (std::vector<std::string>{"hidden", "shown"}));
  EXPECT_FALSE(read_snippet(db_, hidden.id, true)->has_value());
  EXPECT_TRUE(read_snippet(db_, hidden.id, false)->has_value());
  EXPECT_TRUE(read_snippet(db_, shown.id, true)->has_value());

  auto shown_now = set_snippet_agent_visible(db_, hidden.id, true);
  ASSERT_TRUE(shown_now.ok()) << shown_now.error();
  EXPECT_TRUE(shown_now->agent_visible);
  EXPECT_TRUE(read_snippet(db_, hidden.id, true)->has_value());
}

TEST_F(SnippetStore, ArchivedSnippetsAreHiddenUntilRestored) {
  const SnippetRecord record = stash(input_of("old text", "old note"));

  auto archived = set_snippet_archived(db_, record.id, true);
  ASSERT_TRUE(archived.ok()) << archived.error();
  EXPECT_EQ(archived->content, "old text");
  EXPECT_EQ(archived->created_at, record.created_at);
  EXPECT_TRUE(contents_found("old").empty());
  EXPECT_FALSE(read_snippet(db_, record.id, false)->has_value());

  auto edit = update_snippet_text(db_, record.id, "new", "");
  ASSERT_FALSE(edit.ok());
  EXPECT_EQ(edit.error(), "active snippet not found: " + record.id);
  auto hide = set_snippet_agent_visible(db_, record.id, false);
  ASSERT_FALSE(hide.ok());
  EXPECT_EQ(hide.error(), "active snippet not found: " + record.id);
  EXPECT_TRUE(set_snippet_archived(db_, record.id, true).ok());  // still reachable while archived

  ASSERT_TRUE(set_snippet_archived(db_, record.id, false).ok());
  auto edited = update_snippet_text(db_, record.id, " new text ", "  new note ");
  ASSERT_TRUE(edited.ok()) << edited.error();
  EXPECT_EQ(edited->content, " new text ");
  EXPECT_EQ(edited->note, "new note");
  EXPECT_EQ(edited->created_at, record.created_at);
  EXPECT_GE(edited->updated_at, record.updated_at);
  EXPECT_EQ(contents_found("new"), std::vector<std::string>{" new text "});
}

TEST_F(SnippetStore, ChangesToUnknownIdsNameTheId) {
  const std::string id = "no-such-id";
  EXPECT_EQ(set_snippet_archived(db_, id, true).error(), "snippet not found: no-such-id");
  EXPECT_EQ(update_snippet_text(db_, id, "x", "").error(), "active snippet not found: no-such-id");
  EXPECT_EQ(set_snippet_agent_visible(db_, id, true).error(), "active snippet not found: no-such-id");
  EXPECT_EQ(update_snippet_text(db_, id, "  ", "").error(), "snippet content is empty");
  auto read = read_snippet(db_, id, false);
  ASSERT_TRUE(read.ok());
  EXPECT_FALSE(read->has_value());
}

TEST_F(SnippetStore, EditChecksTextsBeforeTouchingTheRow) {
  const SnippetRecord record = stash(input_of("keep"));
  EXPECT_EQ(update_snippet_text(db_, record.id, "ok", std::string(2001, 'n')).error(),
            "snippet note exceeds 2000 characters");
  EXPECT_EQ((*read_snippet(db_, record.id, false))->content, "keep");
}

TEST(SnippetStoreMigration, OlderFileGainsAgentVisibilityForEveryRow) {
  testing::TempDir dir;
  {
    auto old = sqlite::Connection::open(dir.path() / kSnippetsDbFileName, {.create = true, .wal = false});
    ASSERT_TRUE(old.ok()) << old.error();
    ASSERT_TRUE(old->exec("CREATE TABLE snippets (id TEXT PRIMARY KEY, content TEXT NOT NULL,"
                          " note TEXT NOT NULL DEFAULT '', creator TEXT NOT NULL, conversation_id TEXT,"
                          " message_id TEXT, source_role TEXT, archived INTEGER NOT NULL DEFAULT 0,"
                          " created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
                          " INSERT INTO snippets (id, content, creator, created_at, updated_at)"
                          " VALUES ('old-1', 'kept', 'user', '2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z');")
                    .ok());
  }
  for (const bool first_open : {true, false}) {
    auto db = open_snippets_db_in(dir.path());
    ASSERT_TRUE(db.ok()) << db.error();
    auto read = read_snippet(*db, "old-1", false);
    ASSERT_TRUE(read.ok()) << read.error();
    ASSERT_TRUE(read->has_value());
    EXPECT_EQ((*read)->content, "kept");
    EXPECT_EQ((*read)->note, "");
    // The first open adds the column as visible; the second keeps what was changed since.
    EXPECT_EQ((*read)->agent_visible, first_open);
    if (first_open) {
      ASSERT_TRUE(set_snippet_agent_visible(*db, "old-1", false).ok());
    }
  }
}

TEST(SnippetStoreHelpers, CleanOptionalTextAndCharacterCount) {
  EXPECT_EQ(clean_optional_text(std::nullopt), std::nullopt);
  EXPECT_EQ(clean_optional_text(std::string(" \t")), std::nullopt);
  EXPECT_EQ(clean_optional_text(std::string(" a b ")), "a b");
  EXPECT_EQ(count_chars("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 4u);
  EXPECT_EQ(snippet_search_pattern("a\\%_b"), "%a\\\\\\%\\_b%");
}

TEST(SnippetStoreOpen, FolderThatCannotBeMadeIsReported) {
  testing::TempDir dir;
  const auto blocker = dir.path() / "file";
  { std::ofstream(blocker) << "x"; }
  auto db = open_snippets_db_in(blocker / "sub");
  ASSERT_FALSE(db.ok());
  EXPECT_EQ(db.error().rfind("Could not create Quorvex app data folder: ", 0), 0u) << db.error();
}

TEST(SnippetStoreDamage, LibraryFoundCorruptByAnOperationIsSetAsideAndTheOperationRunsAgain) {
  testing::TempDir dir;
  {
    auto db = open_snippets_db_in(dir.path());
    ASSERT_TRUE(db.ok()) << db.error();
    ASSERT_TRUE(db->exec("PRAGMA synchronous=OFF; BEGIN").ok());
    for (int i = 0; i < 400; ++i) {
      ASSERT_TRUE(stash_snippet(*db, input_of(std::string(400, 'a') + std::to_string(i)), "user").ok());
    }
    ASSERT_TRUE(db->exec("COMMIT").ok());
  }
  const auto file = dir.path() / kSnippetsDbFileName;
  {
    // Every page past the schema's first ones is overwritten: the library still opens, and only
    // reading the snippets finds the damage.
    const auto size = std::filesystem::file_size(file);
    std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekp(8 * 4096);
    bytes << std::string(size - 8 * 4096, 'x');
  }
  auto opened = open_snippets_db_in(dir.path());
  ASSERT_TRUE(opened.ok()) << opened.error();
  opened = Err("closed");

  std::vector<sqlite::SetAsideStore> set_aside;
  auto found = with_sound_snippets_db(dir.path(), set_aside, [](sqlite::Connection& db) {
    return search_snippets(db, "", 50, false);
  });
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_TRUE(found->empty()) << "the operation ran again on a fresh library";
  ASSERT_EQ(set_aside.size(), 1u);
  EXPECT_EQ(set_aside[0].path, file);
  EXPECT_NE(set_aside[0].reason.find("database disk image is malformed"), std::string::npos) << set_aside[0].reason;
  EXPECT_TRUE(std::filesystem::exists(set_aside[0].set_aside_path));
}

TEST(SnippetStoreDamage, ErrorsThatOnlyQuoteDamageWordsLeaveTheLibraryAlone) {
  testing::TempDir dir;
  std::vector<sqlite::SetAsideStore> set_aside;
  auto refused = with_sound_snippets_db(dir.path(), set_aside, [](sqlite::Connection& db) {
    return set_snippet_archived(db, "file is not a database", true);
  });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "snippet not found: file is not a database");
  EXPECT_EQ(refused.error_kind(), ErrorKind::kOther);
  EXPECT_TRUE(set_aside.empty());
}

}  // namespace
}  // namespace quorvex::snippets
