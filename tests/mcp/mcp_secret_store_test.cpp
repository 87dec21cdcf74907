// The MCP servers' credential store: values kept per server id and variable name in secrets.json,
// written privately (0600 in a 0700 folder), read back from plain JSON, and never put into a text.
#include "mcp/mcp_secret_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "testing/temp_dir.h"

namespace quorvex::mcp {
namespace {

namespace fs = std::filesystem;

class McpSecretStoreTest : public ::testing::Test {
 protected:
  static unsigned mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
  }
  void write_file(const std::string& text) {
    fs::create_directories(root_);
    std::ofstream(root_ / "secrets.json") << text;
  }

  quorvex::testing::TempDir home_;
  fs::path root_ = home_.path() / "Quorvex" / "mcp-setup";
  McpSecretStore store_{root_};
};

TEST_F(McpSecretStoreTest, KeepsReportsAndClearsValuesPerServer) {
  EXPECT_EQ(store_.has("weather", "API_KEY").value(), false);
  ASSERT_TRUE(store_.store(" weather ", " API_KEY ", " s3cret value ").ok());
  ASSERT_TRUE(store_.store("weather", "REGION", "eu").ok());
  ASSERT_TRUE(store_.store("maps", "API_KEY", "other").ok());
  EXPECT_TRUE(store_.has("weather", "API_KEY").value());
  EXPECT_TRUE(store_.has(" weather", "REGION ").value());
  EXPECT_FALSE(store_.has("weather", "MISSING").value());
  EXPECT_FALSE(store_.has("  ", "API_KEY").value());
  EXPECT_FALSE(store_.has("weather", " ").value());
  // The value is kept exactly as given, untrimmed, for the server's environment.
  EXPECT_EQ(store_.server_secrets(" weather ").value(),
            (McpServerSecrets{{"API_KEY", " s3cret value "}, {"REGION", "eu"}}));

  ASSERT_TRUE(store_.clear(" weather ").ok());
  EXPECT_FALSE(store_.has("weather", "API_KEY").value());
  EXPECT_TRUE(store_.server_secrets("weather").value().empty());
  EXPECT_TRUE(store_.has("maps", "API_KEY").value());
  EXPECT_TRUE(store_.clear("  ").ok());  // nothing to do
}

TEST_F(McpSecretStoreTest, RefusesBlankIdsAndEmptyValues) {
  EXPECT_EQ(store_.store(" ", "API_KEY", "v").error(), "serverId and envKey are required.");
  EXPECT_EQ(store_.store("weather", "", "v").error(), "serverId and envKey are required.");
  EXPECT_EQ(store_.store("weather", "API_KEY", "").error(), "API key value is required.");
  EXPECT_FALSE(fs::exists(store_.file()));
}

TEST_F(McpSecretStoreTest, TheFileIsPrivateAndPlainJson) {
  fs::create_directories(root_);
  fs::permissions(root_, fs::perms::all);
  ASSERT_TRUE(store_.store("weather", "API_KEY", "abc").ok());
  EXPECT_EQ(mode_of(root_), 0700u);
  EXPECT_EQ(mode_of(store_.file()), 0600u);
  std::ifstream in(store_.file());
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "{\n  \"weather\": {\n    \"API_KEY\": \"abc\"\n  }\n}");

  // A file written by hand (or by an older version) reads, and is made private at the next save.
  write_file(R"({"maps": {"TOKEN": "t1", "COUNT": 3}, "bad": "x"})");
  fs::permissions(store_.file(), fs::perms::all);
  EXPECT_EQ(store_.server_secrets("maps").value(), (McpServerSecrets{{"TOKEN", "t1"}}));
  ASSERT_TRUE(store_.store("maps", "OTHER", "t2").ok());
  EXPECT_EQ(mode_of(store_.file()), 0600u);
}

TEST_F(McpSecretStoreTest, AFileThatDoesNotParseHoldsNothing) {
  write_file(R"({"weather": {"API_KEY": "leaked-if-quoted")");
  auto loaded = store_.load();
  ASSERT_TRUE(loaded.ok());
  EXPECT_TRUE(loaded->empty());
  EXPECT_FALSE(store_.has("weather", "API_KEY").value());
}

TEST_F(McpSecretStoreTest, AFileThatCannotBeReadFailsWithTheReasonAlone) {
  write_file(R"({"weather": {"API_KEY": "leaked-if-quoted"}})");
  fs::permissions(store_.file(), fs::perms::none);
  if (::access(store_.file().c_str(), R_OK) == 0) GTEST_SKIP() << "runs as a user who reads every file";
  auto unreadable = store_.has("weather", "API_KEY");
  ASSERT_FALSE(unreadable.ok());
  EXPECT_EQ(unreadable.error(), "Failed to read MCP secrets: Permission denied");
  EXPECT_EQ(store_.store("weather", "X", "y").error(), "Failed to read MCP secrets: Permission denied");
}

}  // namespace
}  // namespace quorvex::mcp
