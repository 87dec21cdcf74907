// The provider key store: keys kept per name in a private file, removed by an empty value, and a
// file that does not parse read as holding nothing.
#include "llm/provider_key_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/files.h"
#include "testing/temp_dir.h"

namespace quorvex::llm {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 0777;
}

TEST(ProviderKeyStore, KeepsKeysByTrimmedNameInAPrivateFile) {
  quorvex::testing::TempDir dir;
  ProviderKeyStore store(dir.path() / "credentials");
  EXPECT_TRUE(store.load()->empty());
  ASSERT_TRUE(store.put(" openrouter ", "sk-or-v1-abc").ok());
  ASSERT_TRUE(store.put("endpoint:http://127.0.0.1:9/v1", "local").ok());
  EXPECT_EQ(*store.load(), (ProviderKeys{{"endpoint:http://127.0.0.1:9/v1", "local"}, {"openrouter", "sk-or-v1-abc"}}));
  EXPECT_EQ(mode_of(store.file()), 0600u);
  EXPECT_EQ(mode_of(dir.path() / "credentials"), 0700u);

  // A second store object on the same folder reads what the first wrote.
  ProviderKeyStore again(dir.path() / "credentials");
  EXPECT_EQ(again.load()->at("openrouter"), "sk-or-v1-abc");
}

TEST(ProviderKeyStore, AnEmptyValueRemovesTheNameAndABlankNameIsRefused) {
  quorvex::testing::TempDir dir;
  ProviderKeyStore store(dir.path() / "credentials");
  ASSERT_TRUE(store.put("openrouter", "sk-or-v1-abc").ok());
  ASSERT_TRUE(store.put("openrouter", "").ok());
  EXPECT_TRUE(store.load()->empty());
  EXPECT_TRUE(store.put("never-stored", "").ok());
  EXPECT_EQ(store.put("  ", "value").error(), kProviderKeyNameRequired);
}

TEST(ProviderKeyStore, AFileThatDoesNotParseHoldsNothingAndIsNotQuoted) {
  quorvex::testing::TempDir dir;
  const fs::path folder = dir.path() / "credentials";
  fs::create_directories(folder);
  std::ofstream(folder / "provider-keys.json") << "{\"openrouter\": \"sk-or-v1-secret";
  ProviderKeyStore store(folder);
  auto keys = store.load();
  ASSERT_TRUE(keys.ok());
  EXPECT_TRUE(keys->empty());
  // Writing replaces the broken file and makes it private.
  ::chmod((folder / "provider-keys.json").c_str(), 0644);
  ASSERT_TRUE(store.put("openrouter", "sk-or-v1-new").ok());
  EXPECT_EQ(store.load()->at("openrouter"), "sk-or-v1-new");
  EXPECT_EQ(mode_of(store.file()), 0600u);
}

}  // namespace
}  // namespace quorvex::llm
