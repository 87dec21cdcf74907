// Single-row reads of the workspace stores: missing rows, storage classes, the
// suffix lookup and the edit surface of a mise record.

#include "workspace/index_row_reads.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/temp_dir.h"
#include "workspace/concern_index.h"
#include "workspace/index_store.h"
#include "workspace/index_test_support.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;

class IndexRowReadsTest : public index_test::EmptyIndexStoreTest {
 protected:
  void add_row(const std::string& path, const std::string& fingerprint = "c_1:1",
               const std::string& mise = "{}") {
    auto statement = db_.prepare(
        "INSERT INTO workspace_source_files (path, content_sha256, content_fingerprint, language, parse_status,"
        " line_count, byte_count, summary, mise_json, indexed_at) VALUES (?1, 'c_1', ?2, 'typescript', 'ok',"
        " 3, 12, 'sum', ?3, '2026-01-01')");
    ASSERT_TRUE(statement.ok()) << statement.error();
    ASSERT_TRUE(statement->bind(1, path).ok());
    ASSERT_TRUE(statement->bind(2, fingerprint).ok());
    ASSERT_TRUE(statement->bind(3, mise).ok());
    ASSERT_TRUE(statement->run().ok());
  }
};

TEST_F(IndexRowReadsTest, StoredFingerprintKeepsNoRowApartFromEmptyText) {
  add_row("/a.ts", "");
  auto missing = read_stored_content_fingerprint(db_, "/b.ts");
  ASSERT_TRUE(missing.ok()) << missing.error();
  EXPECT_EQ(*missing, std::nullopt);
  auto empty = read_stored_content_fingerprint(db_, "/a.ts");
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_EQ(*empty, std::optional<std::string>(""));
}

TEST_F(IndexRowReadsTest, ConcernRowCountsWithoutTokens) {
  ASSERT_TRUE(db_.exec("INSERT INTO workspace_file_concern (file_path, token_count, line_count)"
                       " VALUES ('/empty.ts', 0, 0)").ok());
  EXPECT_EQ(*concern_row_exists(db_, "/empty.ts"), true);
  EXPECT_EQ(*concern_row_exists(db_, "/other.ts"), false);
}

TEST_F(IndexRowReadsTest, IndexedRowReadsEveryColumnAndRefusesTextCounts) {
  add_row("/a.ts", "c_1:12", "{\"x\":1}");
  auto row = read_indexed_file_row(db_, "/a.ts");
  ASSERT_TRUE(row.ok()) << row.error();
  ASSERT_TRUE(row->has_value());
  EXPECT_EQ((*row)->path, "/a.ts");
  EXPECT_EQ((*row)->content_fingerprint, "c_1:12");
  EXPECT_EQ((*row)->line_count, 3);
  EXPECT_EQ((*row)->byte_count, 12);
  EXPECT_EQ((*row)->mise_json, "{\"x\":1}");
  EXPECT_EQ((*row)->indexed_at, "2026-01-01");
  EXPECT_EQ(*read_indexed_file_row(db_, "/none.ts"), std::nullopt);

  // Another program's store: a count kept as text is an error, never 0.
  ASSERT_TRUE(db_.exec("UPDATE workspace_source_files SET line_count = 'many' WHERE path = '/a.ts'").ok());
  auto refused = read_indexed_file_row(db_, "/a.ts");
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("line_count"), std::string::npos) << refused.error();
  EXPECT_NE(refused.error().find("TEXT"), std::string::npos) << refused.error();
}

TEST_F(IndexRowReadsTest, CountsPragmasAndTokenFrequencies) {
  add_row("/a.ts");
  add_row("/b.ts");
  EXPECT_EQ(*read_row_count(db_, CountedTable::kSourceFiles), 2);
  EXPECT_EQ(*read_row_count(db_, CountedTable::kFileConcern), 0);
  EXPECT_EQ(*read_user_version(db_), kIndexSchemaVersion);
  EXPECT_EQ(*read_table_count(db_, "workspace_meta"), 1);
  EXPECT_EQ(*read_table_count(db_, "nothing"), 0);
  ASSERT_TRUE(db_.exec("INSERT INTO workspace_token_df (token, df) VALUES ('parser', 4)").ok());
  // Token after token on one connection, and again after a token it found nothing for.
  EXPECT_EQ(*read_token_df(db_, "parser"), std::optional<std::int64_t>(4));
  EXPECT_EQ(*read_token_df(db_, "lexer"), std::nullopt);
  EXPECT_EQ(*read_token_df(db_, "parser"), std::optional<std::int64_t>(4));
  ASSERT_TRUE(db_.exec("INSERT INTO workspace_token_df (token, df) VALUES ('lexer', 'many')").ok());
  EXPECT_FALSE(read_token_df(db_, "lexer").ok());
  auto schema = read_meta_value_json(db_, "schema");
  ASSERT_TRUE(schema.ok()) << schema.error();
  EXPECT_TRUE(schema->has_value());
  EXPECT_EQ(*read_meta_value_json(db_, "index_generation"), std::nullopt);
}

TEST_F(IndexRowReadsTest, MissingTableIsAnError) {
  auto db = sqlite::Connection::open(dir_.path() / "empty.sqlite");
  ASSERT_TRUE(db.ok());
  EXPECT_FALSE(read_stored_content_fingerprint(*db, "/a.ts").ok());
}

TEST_F(IndexRowReadsTest, FileLookupByExactPathAndBySuffix) {
  add_row("/source/app.ts", "c_a:1", "{\"edit_surface\":\"line_chunk\"}");
  add_row("/src/deep/app.ts");
  add_row("/lib/app.ts");
  auto exact = read_file_lookup_row_exact(db_, "/source/app.ts");
  ASSERT_TRUE(exact.ok() && exact->has_value());
  EXPECT_EQ((*exact)->edit_surface, "line_chunk");
  EXPECT_EQ((*exact)->content_fingerprint, "c_a:1");
  EXPECT_EQ(*read_file_lookup_row_exact(db_, "source/app.ts"), std::nullopt);

  auto slashed = read_file_lookup_row_suffix(db_, "source/app.ts");
  ASSERT_TRUE(slashed.ok() && slashed->has_value());
  EXPECT_EQ((*slashed)->path, "/source/app.ts");
  auto shortest = read_file_lookup_row_suffix(db_, "app.ts");
  ASSERT_TRUE(shortest.ok() && shortest->has_value());
  EXPECT_EQ((*shortest)->path, "/lib/app.ts");
  EXPECT_EQ((*shortest)->edit_surface, "semantic");
}

TEST_F(IndexRowReadsTest, SuffixLookupTakesWildcardCharactersLiterally) {
  add_row("/src/a_b.ts");
  add_row("/src/a%b.ts");
  add_row("/src/axb.ts");
  for (const std::string path : {"a_b.ts", "a%b.ts"}) {
    auto found = read_file_lookup_row_suffix(db_, path);
    ASSERT_TRUE(found.ok()) << found.error();
    ASSERT_TRUE(found->has_value()) << path;
    EXPECT_EQ((*found)->path, "/src/" + path);
  }
  EXPECT_EQ(*read_file_lookup_row_suffix(db_, "a_c.ts"), std::nullopt);
  EXPECT_EQ(*read_file_lookup_row_suffix(db_, "%.ts"), std::nullopt);
}

TEST(EditSurfaceOfMise, OnlyTheLineChunkStringCounts) {
  struct Case {
    std::string mise;
    std::string surface;
  };
  for (const Case& c : {Case{"{\"edit_surface\":\"line_chunk\"}", "line_chunk"},
                        Case{"{\"edit_surface\":\"semantic\"}", "semantic"},
                        Case{"{\"edit_surface\":1}", "semantic"}, Case{"[\"line_chunk\"]", "semantic"},
                        Case{"not json", "semantic"}, Case{"", "semantic"}}) {
    EXPECT_EQ(edit_surface_of_mise(c.mise), c.surface) << c.mise;
  }
}

TEST(ThreadMetadataRead, NullAndMissingRowsAreApart) {
  quorvex::testing::TempDir dir;
  auto db = sqlite::Connection::open(dir.path() / "brain.sqlite");
  ASSERT_TRUE(db.ok());
  ASSERT_TRUE(db->exec("CREATE TABLE threads (id TEXT PRIMARY KEY, metadata_json TEXT);"
                       "INSERT INTO threads VALUES ('t1', NULL), ('t2', '{\"a\":1}'), ('t3', X'00');").ok());
  auto null_row = read_thread_metadata_json(*db, "t1");
  ASSERT_TRUE(null_row.ok());
  ASSERT_TRUE(null_row->has_value());
  EXPECT_EQ(**null_row, std::nullopt);
  EXPECT_EQ(**read_thread_metadata_json(*db, "t2"), std::optional<std::string>("{\"a\":1}"));
  EXPECT_EQ(*read_thread_metadata_json(*db, "none"), std::nullopt);
  EXPECT_FALSE(read_thread_metadata_json(*db, "t3").ok());
}

}  // namespace
}  // namespace quorvex::workspace
