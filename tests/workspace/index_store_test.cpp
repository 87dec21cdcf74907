// The index store: schema, the generation record, the currency test and discarding stale stores.

#include "workspace/index_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "workspace/index_paths.h"
#include "workspace/index_row_reads.h"
#include "workspace/index_test_support.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;
using namespace index_test;

class IndexStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path() / "proj";
    fs::create_directories(root_ / "src");
    store_ = dir_.path() / "brain" / "deep" / "workspace-blocks.sqlite";
  }

  // A store made by the schema pass and a build record, with the given source rows.
  void make_store(const std::vector<std::string>& paths, bool with_concern = true) {
    auto db = open_workspace_blocks_db(store_);
    ASSERT_TRUE(db.ok()) << db.error();
    ASSERT_TRUE(ensure_workspace_index_schema(*db).ok());
    for (const std::string& path : paths) {
      ASSERT_TRUE(
          db->exec("INSERT OR REPLACE INTO workspace_source_files (path, content_sha256, content_fingerprint,"
                   " indexed_at) VALUES ('" +
                   path + "', 'c_0', 'c_0:0', 'now')")
              .ok());
      if (with_concern) {
        ASSERT_TRUE(
            db->exec("INSERT OR REPLACE INTO workspace_file_concern (file_path, token_count) VALUES ('" +
                     path + "', 1)")
                .ok());
      }
    }
    ASSERT_TRUE(write_index_generation(*db, root_, paths).ok());
  }

  bool current() {
    auto answer = is_workspace_index_current(root_, store_);
    EXPECT_TRUE(answer.ok()) << answer.error();
    return answer.ok() && *answer;
  }

  quorvex::testing::TempDir dir_;
  fs::path root_;
  fs::path store_;
};

TEST_F(IndexStoreTest, ShortHashes) {
  EXPECT_EQ(short_hash(""), "c_811c9dc5");
  EXPECT_EQ(short_hash("a"), "c_e40c292c");
  EXPECT_EQ(short_hash("foobar"), "c_bf9cf968");
}

TEST_F(IndexStoreTest, SchemaAndGenerationRecord) {
  make_store({"/src/a.ts", "/b.md"});
  auto db = open_existing(store_);
  EXPECT_EQ(count(db, "PRAGMA user_version"), 15);
  EXPECT_EQ(column(db, "SELECT value_json FROM workspace_meta WHERE key = 'schema'"),
            std::vector<std::string>{R"({"source":"vantor_desktop_blocks","version":15})"});
  const std::string root_text = index_root_text(root_);
  const std::string manifest_hash = short_hash("/src/a.ts\n/b.md");
  const std::string expected = R"({"generationId":")" + short_hash(root_text + "\n" + manifest_hash + "\n2") +
                               R"(","indexedFileCount":2,"manifestHash":")" + manifest_hash +
                               R"(","rootPath":")" + root_text +
                               R"(","schemaVersion":15,"source":"vantor_desktop_blocks","status":"ready"})";
  EXPECT_EQ(column(db, "SELECT value_json FROM workspace_meta WHERE key = 'index_generation'"),
            std::vector<std::string>{expected});
  // An empty manifest hashes the empty text.
  ASSERT_TRUE(write_index_generation(db, root_, {}).ok());
  auto generation = read_index_generation(db);
  ASSERT_TRUE(generation.ok() && *generation);
  EXPECT_EQ((**generation)["manifestHash"], "c_811c9dc5");
  EXPECT_EQ((**generation)["indexedFileCount"], 0);
}

// The generation record as a store may hold it, even one made by another build (its meta table without
// the NOT NULL): a value that is NULL is no record, like a missing row, and so is a text that is not JSON.
TEST_F(IndexStoreTest, TheGenerationRecordReadsNullAndNonJsonAsNone) {
  struct Case {
    const char* name;
    const char* value_sql;
    std::optional<std::string> kept_text;
    std::optional<Json> generation;
  };
  const std::vector<Case> cases = {
      {"no row", nullptr, std::nullopt, std::nullopt},
      {"a NULL value", "NULL", std::nullopt, std::nullopt},
      {"a text that is not JSON", "'{not json'", std::string("{not json"), std::nullopt},
      {"a record", R"('{"status":"ready"}')", std::string(R"({"status":"ready"})"), Json{{"status", "ready"}}},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto db = sqlite::Connection::open(dir_.path() / ("meta-" + std::to_string(++made) + ".sqlite"));
    ASSERT_TRUE(db.ok()) << db.error();
    ASSERT_TRUE(db->exec("CREATE TABLE workspace_meta (key TEXT PRIMARY KEY, value_json TEXT, updated_at TEXT)").ok());
    if (c.value_sql != nullptr) {
      const std::string insert =
          std::string("INSERT INTO workspace_meta VALUES ('index_generation', ") + c.value_sql + ", 'now')";
      ASSERT_TRUE(db->exec(insert).ok());
    }
    auto text = read_meta_value_json(*db, "index_generation");
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(*text, c.kept_text);
    auto generation = read_index_generation(*db);
    ASSERT_TRUE(generation.ok()) << generation.error();
    EXPECT_EQ(*generation, c.generation);
  }
}

TEST_F(IndexStoreTest, GenerationMatching) {
  const std::string root_text = index_root_text(root_);
  const Json good = {{"source", "vantor_desktop_blocks"},
                     {"schemaVersion", kIndexSchemaVersion},
                     {"status", "ready"},
                     {"rootPath", root_text}};
  EXPECT_TRUE(index_generation_matches(good, root_));
  EXPECT_TRUE(index_generation_matches(good, root_.string() + "/"));
  EXPECT_FALSE(index_generation_matches(std::nullopt, root_));
  Json changed = good;
  changed["schemaVersion"] = static_cast<double>(kIndexSchemaVersion);
  EXPECT_FALSE(index_generation_matches(changed, root_));
  changed["schemaVersion"] = kIndexSchemaVersion - 1;  // a build by the earlier schema
  EXPECT_FALSE(index_generation_matches(changed, root_));
  changed = good;
  changed["rootPath"] = root_text + "/";
  EXPECT_FALSE(index_generation_matches(changed, root_));
  changed = good;
  changed["status"] = "building";
  EXPECT_FALSE(index_generation_matches(changed, root_));
  EXPECT_FALSE(index_generation_matches(Json::array(), root_));
  EXPECT_EQ(index_root_text("D:\\proj\\"), "D:/proj");
}

TEST_F(IndexStoreTest, CurrencyTest) {
  make_store({"/src/a.ts"});
  EXPECT_TRUE(current());
  {
    auto db = open_existing(store_);
    ASSERT_TRUE(db.exec("PRAGMA user_version = 13").ok());
  }
  EXPECT_FALSE(current());
  make_store({"/src/a.ts"});
  {
    auto db = open_existing(store_);
    ASSERT_TRUE(db.exec("CREATE TABLE workspace_blocks (x)").ok());
  }
  EXPECT_FALSE(current());
  make_store({"/src/a.ts"});  // the schema pass drops the older table again
  EXPECT_TRUE(current());
  EXPECT_FALSE(*is_workspace_index_current(dir_.path() / "elsewhere", store_));
}

TEST_F(IndexStoreTest, RowsWithoutConcernRowsAreNotCurrent) {
  make_store({"/src/a.ts"}, false);
  EXPECT_FALSE(current());
  fs::remove(store_);
  make_store({}, false);
  EXPECT_TRUE(current());
}

TEST_F(IndexStoreTest, AbsolutePathsOfOlderStoresAreNotCurrent) {
  make_store({index_root_text(root_) + "/src/a.ts"});
  EXPECT_FALSE(current());
  fs::remove(store_);
  make_store({"C:/work/app/src/a.ts"});
  EXPECT_FALSE(current());
}

// A project whose top-level folders share their names with host folders keeps its store.
TEST_F(IndexStoreTest, TopLevelFoldersNamedLikeHostFoldersStayCurrent) {
  for (const char* folder : {"var", "tmp", "etc", "home"}) fs::create_directories(root_ / folder);
  make_store({"/var/cache.ts", "/tmp/scratch.ts", "/etc/app.conf", "/home/page.tsx"});
  EXPECT_TRUE(current());
}

TEST_F(IndexStoreTest, DamagedFileIsAnErrorAndDiscarded) {
  index_test::put(store_, "this is not a database, not at all, not even close to one........");
  EXPECT_FALSE(is_workspace_index_current(root_, store_).ok());
  ASSERT_TRUE(discard_stale_store(root_, store_).ok());
  EXPECT_FALSE(fs::exists(store_));
}

TEST_F(IndexStoreTest, RemovingAndDiscarding) {
  make_store({"/src/a.ts"});
  ASSERT_TRUE(discard_stale_store(root_, store_).ok());
  EXPECT_TRUE(fs::exists(store_));  // current: kept
  ASSERT_TRUE(discard_stale_store(dir_.path() / "elsewhere", store_).ok());
  EXPECT_FALSE(fs::exists(store_));  // built for another root: gone

  make_store({"/src/a.ts"});
  fs::path tmp = store_;
  tmp.replace_extension("sqlite.tmp");
  index_test::put(tmp, "x");
  index_test::put(store_.string() + "-wal", "stale log");
  index_test::put(store_.string() + "-shm", "x");
  ASSERT_TRUE(remove_store_files(store_).ok());
  for (const fs::path& file :
       {store_, tmp, fs::path(store_.string() + "-wal"), fs::path(store_.string() + "-shm")}) {
    EXPECT_FALSE(fs::exists(file)) << file;
  }
  EXPECT_TRUE(remove_store_files(store_).ok());
  EXPECT_TRUE(discard_stale_store(root_, store_).ok());
}

}  // namespace
}  // namespace quorvex::workspace
