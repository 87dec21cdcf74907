// Indexing one file: the read policy, labels, fingerprints, name-only rows and unchanged files.

#include "workspace/index_source_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "workspace/index_file_policy.h"
#include "workspace/index_store.h"
#include "workspace/index_test_support.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;
using namespace index_test;
using Texts = std::vector<std::string>;

class IndexSourceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path() / "proj";
    fs::create_directories(root_);
    auto opened = open_workspace_blocks_db(dir_.path() / "store" / "workspace-blocks.sqlite");
    ASSERT_TRUE(opened.ok()) << opened.error();
    db_ = std::move(*opened);
    ASSERT_TRUE(ensure_workspace_index_schema(db_).ok());
  }

  std::optional<std::string> index(const std::string& relative) {
    auto indexed = index_source_file(db_, root_, root_ / relative);
    EXPECT_TRUE(indexed.ok()) << relative << ": " << indexed.error();
    return indexed.ok() ? *indexed : std::nullopt;
  }

  // language|parse_status|line_count|byte_count|fingerprint
  std::string row(const std::string& store_path) {
    const Texts values = column(db_,
                                "SELECT language || '|' || parse_status || '|' || line_count || '|' ||"
                                " byte_count || '|' || content_fingerprint FROM workspace_source_files"
                                " WHERE path = '" +
                                    store_path + "'");
    return values.empty() ? "" : values[0];
  }

  quorvex::testing::TempDir dir_;
  fs::path root_;
  sqlite::Connection db_;
};

TEST(IndexFilePolicy, LabelsAndLines) {
  EXPECT_EQ(file_extension("dir.x/.gitignore"), "");
  EXPECT_EQ(file_extension("a/Style.SCSS"), "scss");
  EXPECT_EQ(file_extension("README"), "");
  EXPECT_TRUE(is_binary_extension("x/LOGO.PNG"));
  EXPECT_TRUE(is_lockfile_name("sub/YARN.LOCK"));
  EXPECT_FALSE(is_lockfile_name("yarn.lock.bak"));
  EXPECT_EQ(language_for_path("a.jsonc"), "json");
  EXPECT_EQ(language_for_path("a.py"), std::nullopt);
  EXPECT_EQ(fallback_language_label("main.c"), "c");
  EXPECT_EQ(fallback_language_label("notes.txt"), "text");
  EXPECT_EQ(compute_content_fingerprint(""), "c_811c9dc5:0");
  struct Lines {
    const char* text;
    std::int64_t lines;
  };
  for (const Lines& c :
       std::vector<Lines>{{"", 0}, {"a", 1}, {"a\n", 1}, {"\n", 1}, {"a\nb", 2}, {"a\n\n", 2}}) {
    EXPECT_EQ(count_lines(c.text), c.lines) << c.text;
  }
}

TEST_F(IndexSourceFileTest, RowsOfReadFiles) {
  struct Case {
    const char* relative;
    std::string bytes;
    const char* language;
  };
  const std::vector<Case> cases = {
      {"tool.py", "print(1)\n", "text"},   {"main.c", "int x;\n", "c"},
      {"README", "hi\n", "text"},          {"notes.txt", "n\n", "text"},
      {".gitignore", "x\n", "text"},       {"package-lock.json", "{}\n", "json"},
      {"app.min.js", "x\n", "javascript"}, {"style.SCSS", "a{}\n", "scss"},
      {"doc.md", "# t\n", "markdown"},     {"src/lib.rs", "fn a(){}\n", "text"},
  };
  for (const Case& c : cases) {
    index_test::put(root_ / c.relative, c.bytes);
    EXPECT_EQ(index(c.relative), "/" + std::string(c.relative));
    EXPECT_EQ(row("/" + std::string(c.relative)).substr(0, std::string(c.language).size() + 1),
              std::string(c.language) + "|")
        << c.relative;
  }
  index_test::put(root_ / "src" / "a.ts", "x\n");
  EXPECT_EQ(index("src/a.ts"), "/src/a.ts");
  EXPECT_EQ(row("/src/a.ts"), "typescript|file|1|2|" + short_hash("x\n") + ":2");
  index_test::put(root_ / "empty.ts", "");
  index("empty.ts");
  EXPECT_EQ(row("/empty.ts"), "typescript|empty_file|0|0|c_811c9dc5:0");
  index_test::put(root_ / "blank.ts", "  \n");
  index("blank.ts");
  EXPECT_EQ(row("/blank.ts"), "typescript|empty_file|1|3|" + short_hash("  \n") + ":3");
  EXPECT_EQ(
      column(db_, "SELECT mise_json FROM workspace_source_files WHERE path = '/src/a.ts'"),
      Texts{R"({"edit_surface":"line_chunk","kind":"vantor_workspace.file_index","language":"typescript",)"
            R"("line_count":1,"parse_status":"file","path":"/src/a.ts","source_byte_count":2,)"
            R"("source_content_hash":")" +
            short_hash("x\n") + R"(","summary":"","version":2})"});
}

TEST_F(IndexSourceFileTest, BinaryFilesAreSkippedAndLargeFilesNamedOnly) {
  index_test::put(root_ / "logo.png", std::string(5000, '\x89'));
  EXPECT_EQ(index("logo.png"), std::nullopt);
  EXPECT_EQ(count(db_, "SELECT COUNT(*) FROM workspace_source_files"), 0);

  index_test::put(root_ / "limit.ts", std::string(kIndexReadLimitBytes, 'a'));
  index("limit.ts");
  EXPECT_EQ(row("/limit.ts").substr(0, 16), "typescript|file|");
  index_test::put(root_ / "big.py", std::string(kIndexReadLimitBytes + 1, 'a'));
  index("big.py");
  EXPECT_EQ(row("/big.py"), "py|name_only|0|2097153|name:2097153");
  index_test::put(root_ / "movie.mp4", std::string(kIndexReadLimitBytes + 1, 'a'));
  EXPECT_EQ(index("movie.mp4"), "/movie.mp4");
  EXPECT_EQ(row("/movie.mp4"), "mp4|name_only|0|2097153|name:2097153");
  EXPECT_EQ(count(db_, "SELECT COUNT(*) FROM workspace_file_concern WHERE file_path = '/big.py'"), 0);
}

TEST_F(IndexSourceFileTest, UnchangedFilesAreNotWrittenAgain) {
  index_test::put(root_ / "src" / "auth.ts", "export function login() {}\n");
  index("src/auth.ts");
  ASSERT_TRUE(db_.exec("UPDATE workspace_source_files SET indexed_at = 'earlier'").ok());
  index("src/auth.ts");
  EXPECT_EQ(column(db_, "SELECT indexed_at FROM workspace_source_files"), Texts{"earlier"});
  // Concern rows lost since are restored without touching the source row.
  ASSERT_TRUE(db_.exec("DELETE FROM workspace_file_concern; DELETE FROM workspace_file_tokens;"
                       " DELETE FROM workspace_token_df")
                  .ok());
  index("src/auth.ts");
  EXPECT_EQ(column(db_, "SELECT indexed_at FROM workspace_source_files"), Texts{"earlier"});
  EXPECT_EQ(count(db_, "SELECT COUNT(*) FROM workspace_file_concern WHERE file_path = '/src/auth.ts'"), 1);
  // A change rewrites the row.
  index_test::put(root_ / "src" / "auth.ts", "export function logout() {}\n");
  index("src/auth.ts");
  EXPECT_NE(column(db_, "SELECT indexed_at FROM workspace_source_files"), Texts{"earlier"});
}

TEST_F(IndexSourceFileTest, InvalidUtf8IsReplacedBeforeHashing) {
  index_test::put(root_ / "bad.txt",
                  "a\xff"
                  "b");
  index("bad.txt");
  const std::string replaced =
      "a\xEF\xBF\xBD"
      "b";
  EXPECT_EQ(row("/bad.txt"), "text|file|1|5|" + short_hash(replaced) + ":5");
}

TEST_F(IndexSourceFileTest, Failures) {
  auto outside = index_source_file(db_, root_, dir_.path() / "elsewhere.ts");
  ASSERT_FALSE(outside.ok());
  EXPECT_EQ(outside.error(), "prefix not found");
  EXPECT_FALSE(index_source_file(db_, root_, root_ / "missing.ts").ok());
  EXPECT_EQ(read_indexable_text(root_ / "nothing.png").value(), std::nullopt);
}

}  // namespace
}  // namespace quorvex::workspace
