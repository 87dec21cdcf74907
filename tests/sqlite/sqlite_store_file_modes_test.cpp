// A store file, its write-ahead log and its shared-memory index are readable by the user alone,
// whatever the umask; a store an older version left readable is tightened when it is opened.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "sqlite/sqlite.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quorvex::sqlite {
namespace {

namespace fs = std::filesystem;
using testing::mode_of;

class StoreFileModes : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = ::umask(0); }
  void TearDown() override { ::umask(saved_); }

  // Opens the store, writes a row and, while it is open, gives the modes of the file and its
  // journal files ("-" for one that is not there).
  std::string modes_while_open(const fs::path& file, const OpenOptions& options = {}) {
    auto db = Connection::open(file, options);
    EXPECT_TRUE(db.ok()) << db.error();
    if (!db.ok()) return "not opened";
    EXPECT_TRUE(db->exec("CREATE TABLE IF NOT EXISTS t (x); INSERT INTO t VALUES (1);").ok());
    std::string modes;
    for (const char* suffix : {"", "-wal", "-shm"}) {
      const fs::path path = file.native() + suffix;
      char text[8];
      std::snprintf(text, sizeof text, "%o", mode_of(path));
      modes += (modes.empty() ? "" : " ") + std::string(fs::exists(path) ? text : "-");
    }
    return modes;
  }

  testing::TempDir dir_;
  mode_t saved_ = 022;
};

TEST_F(StoreFileModes, ANewStoreAndItsLogArePrivate) {
  EXPECT_EQ(modes_while_open(dir_.path() / "new.sqlite"), "600 600 600");
  OpenOptions rollback;
  rollback.wal = false;
  EXPECT_EQ(modes_while_open(dir_.path() / "rollback.sqlite", rollback), "600 - -");
}

TEST_F(StoreFileModes, AStoreLeftReadableIsTightenedOnOpen) {
  const fs::path file = dir_.path() / "old.sqlite";
  {
    auto db = Connection::open(file);
    ASSERT_TRUE(db.ok()) << db.error();
    ASSERT_TRUE(db->exec("CREATE TABLE t (x)").ok());
  }
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const fs::path path = file.native() + suffix;
    if (!fs::exists(path)) testing::write_text(path, "");
    ::chmod(path.c_str(), 0644);
  }
  EXPECT_EQ(modes_while_open(file), "600 600 600");

  // Read-only opens make nothing, and still tighten what is there.
  ::chmod(file.c_str(), 0644);
  OpenOptions read_only;
  read_only.read_only = true;
  auto db = Connection::open(file, read_only);
  ASSERT_TRUE(db.ok()) << db.error();
  EXPECT_EQ(mode_of(file), 0600u);
  OpenOptions no_create;
  no_create.create = false;
  EXPECT_FALSE(Connection::open(dir_.path() / "absent.sqlite", no_create).ok());
  EXPECT_FALSE(fs::exists(dir_.path() / "absent.sqlite"));
}

}  // namespace
}  // namespace quorvex::sqlite
