// The concern index: tokens, weights, document frequencies and import specifiers.

#include "workspace/concern_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "workspace/index_store.h"
#include "workspace/index_test_support.h"

namespace quorvex::workspace {
namespace {
using namespace index_test;
using Texts = std::vector<std::string>;

class ConcernIndexTest : public EmptyIndexStoreTest {
 protected:
  Texts rows(const std::string& sql) { return column(db_, sql); }
};

TEST(ConcernTokens, CamelCaseAndFilters) {
  EXPECT_EQ(tokenize_concern_text("parseXMLResponse"), (Texts{"parse", "xml", "response"}));
  EXPECT_EQ(tokenize_concern_text("getUserName utf8Decode snake_case_name"),
            (Texts{"get", "user", "name", "utf8decode", "snake_case_name"}));
  EXPECT_EQ(tokenize_concern_text("the file is a JSON map"), Texts{});
  EXPECT_EQ(tokenize_concern_text("x = 1"), Texts{});
}

TEST(ConcernImports, Specifiers) {
  struct Case {
    const char* path;
    const char* text;
    Texts specifiers;
  };
  const std::string long_literal = "'./" + std::string(239, 'a') + "'";
  const std::vector<Case> cases = {
      {"/a.ts",
       "import x from './utils';\nimport y from \"../core/db\"; const z = `./t`;",
       {"./utils", "../core/db", "./t"}},
      {"/a.ts", "'./' './a' '../' '../b' 'lib' './utils' './utils'", {"./a", "../b", "./utils"}},
      {"/a.ts", long_literal.c_str(), {}},
      {"/a.ts", "`./x${y}`\n'./a\\'b'", {"./a\\'b"}},
      {"/a.ts", "'./open\n'./next'", {"./next"}},
      {"/src/lib.rs",
       "mod parser; // comment\npub mod a_b;\nmod tests {\npub(super) mod c;\npub (crate) mod d;",
       {"./parser", "./a_b", "./d"}},
      {"/a.ts", "mod parser;", {}},
      {"/pkg/m.py",
       "from ..pkg.mod import (a,\nfrom .models import User\nfrom . import x\nfrom pkg import a\n"
       "from ...a import b  # c",
       {"../pkg/mod", "./models", "../../a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(extract_import_specifiers(c.path, c.text), c.specifiers) << c.text;
}

TEST_F(ConcernIndexTest, WeightedPathTokens) {
  ASSERT_TRUE(index_file_concerns(db_, "/src/auth/LoginForm.tsx", 0, "", "").ok());
  EXPECT_EQ(
      count(db_,
            "SELECT token_count FROM workspace_file_concern WHERE file_path = '/src/auth/LoginForm.tsx'"),
      14);
  EXPECT_EQ(rows("SELECT token || ':' || tf FROM workspace_file_tokens ORDER BY token"),
            (Texts{"auth:2", "form:5", "login:5", "src:2"}));
}

TEST_F(ConcernIndexTest, DocumentFrequenciesFollowAddsAndRemoves) {
  ASSERT_TRUE(index_file_concerns(db_, "/a", 1, "alpha beta", "/a").ok());
  ASSERT_TRUE(index_file_concerns(db_, "/b", -4, "beta", "/b").ok());
  EXPECT_EQ(rows("SELECT token || ':' || df FROM workspace_token_df ORDER BY token"),
            (Texts{"alpha:1", "beta:2"}));
  EXPECT_EQ(count(db_, "SELECT line_count FROM workspace_file_concern WHERE file_path = '/b'"), 0);
  // Re-indexing unchanged text changes nothing.
  ASSERT_TRUE(index_file_concerns(db_, "/a", 1, "alpha beta", "/a").ok());
  EXPECT_EQ(rows("SELECT token || ':' || df FROM workspace_token_df ORDER BY token"),
            (Texts{"alpha:1", "beta:2"}));
  ASSERT_TRUE(remove_file_concerns(db_, "/b").ok());
  EXPECT_EQ(rows("SELECT token || ':' || df FROM workspace_token_df ORDER BY token"),
            (Texts{"alpha:1", "beta:1"}));
  ASSERT_TRUE(remove_file_concerns(db_, "/a").ok());
  EXPECT_EQ(count(db_, "SELECT COUNT(*) FROM workspace_token_df"), 0);
  EXPECT_EQ(count(db_, "SELECT COUNT(*) FROM workspace_file_concern"), 0);
  EXPECT_TRUE(remove_file_concerns(db_, "/never").ok());
}

TEST_F(ConcernIndexTest, FileWithoutTokensKeepsItsImports) {
  ASSERT_TRUE(index_file_concerns(db_, "/x", 1, "'./y' './y'", "").ok());
  EXPECT_EQ(count(db_, "SELECT COUNT(*) FROM workspace_file_concern"), 0);
  EXPECT_EQ(rows("SELECT specifier FROM workspace_file_imports WHERE file_path = '/x'"), Texts{"./y"});
  ASSERT_TRUE(remove_file_concerns(db_, "/x").ok());
  EXPECT_EQ(count(db_, "SELECT COUNT(*) FROM workspace_file_imports"), 0);
}

}  // namespace
}  // namespace quorvex::workspace
