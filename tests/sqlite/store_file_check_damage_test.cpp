// Store files that cannot serve: telling them from sound ones, and setting them aside with the
// journal files SQLite keeps beside them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "sqlite/set_aside.h"
#include "sqlite/sqlite.h"
#include "sqlite/store_file_check.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quorvex::sqlite {
namespace {

namespace fs = std::filesystem;
using quorvex::testing::read_text;

template <class T>
Status status_of(const Result<T>& result) {
  return result.ok() ? Status() : Status(Err(result));
}

class StoreFileDamageTest : public ::testing::Test {
 protected:
  fs::path file(const std::string& name) const { return dir_.path() / name; }

  // A database of some hundred pages, every write in the file itself.
  fs::path sound_store(const std::string& name) const {
    const fs::path path = file(name);
    OpenOptions options;
    options.wal = false;
    auto db = Connection::open(path, options);
    EXPECT_TRUE(db.ok()) << db.error();
    if (!db.ok()) return path;
    EXPECT_TRUE(db->exec("CREATE TABLE t (v TEXT); CREATE INDEX t_v ON t (v);"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                         "INSERT INTO t SELECT printf('%0300d', i) FROM n;")
                    .ok());
    return path;
  }

  static void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  quorvex::testing::TempDir dir_;
};

TEST_F(StoreFileDamageTest, CheckTellsEachKindOfFile) {
  const fs::path sound = sound_store("sound.sqlite");
  const fs::path cut = sound_store("cut.sqlite");
  fs::resize_file(cut, fs::file_size(cut) / 2);
  const fs::path garbage = file("garbage.sqlite");
  write(garbage, std::string(8192, 'g'));
  const fs::path folder = file("folder.sqlite");
  fs::create_directories(folder / "inner");

  struct Case {
    fs::path path;
    FileHealth health;
    std::string reason_part;
  };
  for (const Case& c : {Case{sound, FileHealth::kSound, ""},
                        Case{cut, FileHealth::kDamaged, "database disk image is malformed"},
                        Case{garbage, FileHealth::kDamaged, "file is not a database"},
                        Case{folder, FileHealth::kUnopenable, ""},
                        Case{file("missing.sqlite"), FileHealth::kUnopenable, ""}}) {
    SCOPED_TRACE(c.path.filename().string());
    const FileCheck check = check_store_file(c.path, 1000);
    EXPECT_EQ(check.health, c.health) << check.reason;
    EXPECT_NE(check.reason.find(c.reason_part), std::string::npos) << check.reason;
    EXPECT_EQ(check.reason.find('\n'), std::string::npos) << check.reason;
  }
  EXPECT_FALSE(fs::exists(file("missing.sqlite"))) << "checking never makes a file";
}

TEST_F(StoreFileDamageTest, ErrorsOfADamagedFileAreOfKindStoreDamaged) {
  const fs::path cut = sound_store("cut.sqlite");
  fs::resize_file(cut, fs::file_size(cut) / 2);
  const fs::path garbage = file("garbage.sqlite");
  write(garbage, std::string(8192, 'g'));
  const fs::path bad_schema = sound_store("bad-schema.sqlite");
  {
    auto db = Connection::open(bad_schema, OpenOptions{.wal = false});
    ASSERT_TRUE(db.ok()) << db.error();
    ASSERT_TRUE(db->exec("PRAGMA writable_schema=ON;"
                         "UPDATE sqlite_master SET sql = 'CREATE INDEX t_v ON gone (v)' WHERE name = 't_v';")
                    .ok());
  }

  // The first call that reads the file, wherever it comes from: opening in WAL mode, a query, a
  // statement stepped to its end.
  auto opened = Connection::open(garbage);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), "file is not a database");
  EXPECT_EQ(opened.error_kind(), ErrorKind::kStoreDamaged);

  auto cut_db = Connection::open(cut, OpenOptions{.wal = false});
  ASSERT_TRUE(cut_db.ok()) << cut_db.error();
  auto counted = cut_db->query_int("SELECT COUNT(*) FROM t WHERE v LIKE '%9%'");
  ASSERT_FALSE(counted.ok());
  EXPECT_EQ(counted.error(), "database disk image is malformed");
  EXPECT_EQ(counted.error_kind(), ErrorKind::kStoreDamaged);
  Status ran = [&]() -> Status {
    auto update = cut_db->prepare("UPDATE t SET v = v || 'x'");
    if (!update.ok()) return Err(update);
    return update->run();
  }();
  ASSERT_FALSE(ran.ok());
  EXPECT_EQ(ran.error_kind(), ErrorKind::kStoreDamaged) << ran.error();

  auto schema_db = Connection::open(bad_schema, OpenOptions{.wal = false});
  ASSERT_TRUE(schema_db.ok()) << schema_db.error();
  auto prepared = schema_db->prepare("SELECT v FROM t");
  ASSERT_FALSE(prepared.ok());
  EXPECT_EQ(prepared.error().rfind("malformed database schema (t_v)", 0), 0u) << prepared.error();
  EXPECT_EQ(prepared.error_kind(), ErrorKind::kStoreDamaged);
}

TEST_F(StoreFileDamageTest, OtherErrorsOfASoundFileAreNot) {
  const fs::path sound = sound_store("sound.sqlite");
  auto db = Connection::open(sound, OpenOptions{.wal = false, .busy_timeout_ms = 0});
  ASSERT_TRUE(db.ok()) << db.error();
  ASSERT_TRUE(db->exec("CREATE TABLE u (k TEXT PRIMARY KEY); INSERT INTO u VALUES ('file is not a database');").ok());
  auto duplicate = [&]() -> Status {
    auto insert = db->prepare("INSERT INTO u VALUES (?1)");
    if (!insert.ok()) return Err(insert);
    if (Status bound = insert->bind(1, "file is not a database"); !bound.ok()) return bound;
    return insert->run();
  };
  struct Case {
    const char* what;
    Status outcome;
  };
  std::vector<Case> cases = {
      {"syntax", db->exec("SELEC 1")},
      {"missing table", status_of(db->prepare("SELECT * FROM nowhere"))},
      {"constraint", duplicate()},
  };
  auto other = Connection::open(sound, OpenOptions{.wal = false, .busy_timeout_ms = 0});
  ASSERT_TRUE(other.ok()) << other.error();
  ASSERT_TRUE(other->exec("BEGIN IMMEDIATE").ok());
  cases.push_back({"busy", db->exec("DELETE FROM u")});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.outcome.ok());
    EXPECT_EQ(c.outcome.error_kind(), ErrorKind::kOther) << c.outcome.error();
  }
  EXPECT_EQ(check_store_file(sound, 1000).health, FileHealth::kSound);
}

TEST_F(StoreFileDamageTest, FileIsSetAsideWithItsJournalFiles) {
  const fs::path store = file("workspace-history.sqlite");
  write(store, "store");
  for (const char* suffix : {"-wal", "-shm", "-journal"}) write(store.string() + suffix, suffix);

  auto aside = set_aside_file(store, "unreadable");
  ASSERT_TRUE(aside.ok()) << aside.error();
  EXPECT_EQ(aside->parent_path(), store.parent_path());
  EXPECT_TRUE(std::regex_match(aside->filename().string(),
                               std::regex(R"(workspace-history\.unreadable-\d+\.sqlite)")))
      << *aside;
  EXPECT_EQ(read_text(*aside), "store");
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    EXPECT_EQ(read_text(aside->string() + suffix), suffix);
    EXPECT_FALSE(fs::exists(store.string() + suffix)) << suffix << " left beside the fresh store";
  }
  EXPECT_FALSE(fs::exists(store));
}

TEST_F(StoreFileDamageTest, EachSettingAsideGetsANameOfItsOwn) {
  const fs::path store = file("snippets.sqlite");
  std::set<fs::path> names;
  for (int i = 0; i < 5; ++i) {
    write(store, std::to_string(i));
    auto aside = set_aside_file(store, "unreadable");
    ASSERT_TRUE(aside.ok()) << aside.error();
    EXPECT_EQ(read_text(*aside), std::to_string(i));
    names.insert(*aside);
  }
  EXPECT_EQ(names.size(), 5u) << "none overwrote an earlier one";
  EXPECT_FALSE(set_aside_file(store, "unreadable").ok()) << "a missing file cannot be set aside";
}

TEST_F(StoreFileDamageTest, WriteAheadLogTravelsWithItsStore) {
  const fs::path store = file("workspace-history.sqlite");
  auto writer = Connection::open(store);
  ASSERT_TRUE(writer.ok()) << writer.error();
  // Committed rows that only the log holds while the writer stays open.
  ASSERT_TRUE(
      writer->exec("PRAGMA wal_autocheckpoint=0; CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('kept');").ok());
  ASSERT_TRUE(fs::exists(store.string() + "-wal"));

  auto aside = set_aside_file(store, "unreadable");
  ASSERT_TRUE(aside.ok()) << aside.error();
  {
    auto old = Connection::open(*aside, OpenOptions{false, false, true, 1000});
    ASSERT_TRUE(old.ok()) << old.error();
    auto kept = old->query_int("SELECT COUNT(*) FROM t WHERE v = 'kept'");
    ASSERT_TRUE(kept.ok()) << kept.error();
    EXPECT_EQ(*kept, 1);
  }
  {
    auto fresh = Connection::open(store);
    ASSERT_TRUE(fresh.ok()) << fresh.error();
    EXPECT_EQ(*fresh->query_int("SELECT COUNT(*) FROM sqlite_master"), 0) << "no log of the old store";
  }
}

}  // namespace
}  // namespace quorvex::sqlite
