#include "paths/brain_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>

#include "testing/temp_data_home.h"
#include "testing/temp_dir.h"

namespace quorvex::paths {
namespace {

namespace fs = std::filesystem;

TEST(BrainPathsHash, KnownVectors) {
  EXPECT_EQ(fnv1a_64(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(fnv1a_64("a"), 0xaf63dc4c8601ec8cULL);
  // SipHash-1-3 with zero keys over the empty input and over one 0xFF byte (a hashed empty text).
  EXPECT_EQ(siphash13_zero_keys(""), 0xd1fba762150c532cULL);
}

TEST(BrainPathsSanitize, Cases) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"My App (v2)", "My-App--v2"}, {".config", "config"},     {"  a b  ", "a-b"},
      {"x_y.z-1", "x_y.z-1"},        {"__a__", "a"},            {"caf\xc3\xa9x", "caf-x"},
      {"\xc3\xbcn\xc3\xaf", "n"},
  };
  for (const auto& [input, expected] : cases) {
    auto out = sanitize_workspace_name(input);
    ASSERT_TRUE(out.ok()) << input;
    EXPECT_EQ(*out, expected) << input;
  }
  for (const std::string input : {"", "   ", "\xc3\xbc\xc3\xaf", "-._"}) {
    auto out = sanitize_workspace_name(input);
    ASSERT_FALSE(out.ok()) << input;
    EXPECT_EQ(out.error(), "Workspace name is required.");
  }
}

TEST(BrainPathsSlug, NamePartAndHash) {
  quorvex::testing::TempDir dir;
  const fs::path root = dir.path() / "My App (v2)";
  fs::create_directories(root);
  const std::string canonical = fs::canonical(root).string();
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv1a_64(canonical)));
  EXPECT_EQ(workspace_folder_slug(root), "My-App--v2-" + std::string(hex));
  EXPECT_EQ(workspace_folder_slug(root.string() + "/"), workspace_folder_slug(root));
  EXPECT_EQ(workspace_folder_slug(root.string() + "/."), workspace_folder_slug(root));
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(siphash13_zero_keys(canonical + '\xff')));
  EXPECT_EQ(workspace_path_hash(root), "My-App--v2-" + std::string(hex));
  EXPECT_EQ(workspace_folder_slug("/").substr(0, 10), "workspace-");
  EXPECT_EQ(workspace_folder_slug("/no/such/dir/..").substr(0, 10), "workspace-");
  EXPECT_EQ(workspace_folder_slug("/no/such/\xc3\xbc\xc3\xaf").substr(0, 10), "workspace-");
  EXPECT_EQ(workspace_folder_slug("/x").size(), std::string("x-").size() + 16);
}

class BrainPathsDirs : public ::testing::Test {
 protected:
  const ports::AppPaths& app() const { return home_.app_paths(); }
  quorvex::testing::TempDataHome home_;
};

TEST_F(BrainPathsDirs, UnboundAndBlankRootsShareOneStore) {
  auto unbound = unbound_brain_db_path(app());
  ASSERT_TRUE(unbound.ok()) << unbound.error();
  // Stores already on disk go by this name: the one place besides the constant that spells it.
  EXPECT_EQ(kBrainFileName, "workspace-history.sqlite");
  EXPECT_EQ(unbound->filename(), std::string(kBrainFileName));
  EXPECT_EQ(unbound->parent_path().filename(), "unbound");
  EXPECT_EQ(unbound->parent_path().parent_path().filename(), "WorkspaceBrain");
  EXPECT_TRUE(fs::is_directory(unbound->parent_path()));
  EXPECT_FALSE(fs::exists(*unbound));
  EXPECT_EQ(workspace_history_db_path(app(), std::nullopt).value(), *unbound);
  EXPECT_EQ(workspace_history_db_path(app(), std::string("  \t")).value(), *unbound);
  EXPECT_NE(unbound->string().find(home_.path().string()), std::string::npos);
}

TEST_F(BrainPathsDirs, ChatStoreFollowsTheChatsFolderBinding) {
  const fs::path root = home_.path() / "bound";
  fs::create_directories(root);
  const std::map<std::string, std::string> main_folders = {{"chat-bound", " " + root.string() + " "},
                                                           {"chat-blank", "  "}};
  const ChatMainFolderLookup lookup = [&](std::string_view id) -> std::optional<std::string> {
    auto found = main_folders.find(std::string(id));
    if (found == main_folders.end()) return std::nullopt;
    return found->second;
  };
  EXPECT_EQ(chat_brain_db_path(app(), lookup, " chat-bound ").value(),
            workspace_history_db_path_for_root(app(), root).value());
  EXPECT_EQ(chat_brain_db_path(app(), lookup, "chat-free").value(), unbound_brain_db_path(app()).value());
  EXPECT_EQ(chat_brain_db_path(app(), lookup, "chat-blank").value(), unbound_brain_db_path(app()).value());
  auto blank = chat_brain_db_path(app(), lookup, " \t");
  ASSERT_FALSE(blank.ok());
  EXPECT_EQ(blank.error(), "Chat id is required for brain I/O.");
}

TEST_F(BrainPathsDirs, UnknownFoldersFailAndCreateNothing) {
  const ports::AppPaths unknown;
  const fs::path root = home_.path() / "proj";
  EXPECT_EQ(unbound_brain_db_path(unknown).error(), "environment variable not found");
  EXPECT_EQ(workspace_brain_dir(unknown, root).error(), "environment variable not found");
  EXPECT_EQ(workspace_brain_data_dir(unknown, root).error(), "environment variable not found");
  EXPECT_FALSE(fs::exists(home_.path() / "cache"));
}

TEST_F(BrainPathsDirs, BrainDirIsMadeUnderTheCacheFolder) {
  const fs::path root = home_.path() / "proj";
  fs::create_directories(root);
  auto path = workspace_history_db_path(app(), " " + root.string() + " ");
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(path->parent_path().filename().string(), workspace_folder_slug(root));
  EXPECT_TRUE(fs::is_directory(path->parent_path()));
  auto data = workspace_brain_data_dir(app(), root);
  ASSERT_TRUE(data.ok());
  EXPECT_EQ(data->filename().string(), workspace_folder_slug(root));
  EXPECT_NE(data->parent_path(), path->parent_path().parent_path());
}

TEST_F(BrainPathsDirs, LegacyFolderIsRenamedOnce) {
  const fs::path root = home_.path() / "proj";
  fs::create_directories(root);
  auto first = workspace_brain_dir(app(), root);  // learn the base folder
  ASSERT_TRUE(first.ok());
  const fs::path base = first->parent_path();
  fs::remove_all(*first);
  fs::create_directories(base / workspace_path_hash(root));
  { std::ofstream(base / workspace_path_hash(root) / std::string(kBrainFileName)) << "kept"; }

  auto dir = workspace_brain_dir(app(), root);
  ASSERT_TRUE(dir.ok()) << dir.error();
  EXPECT_FALSE(fs::exists(base / workspace_path_hash(root)));
  EXPECT_TRUE(fs::exists(*dir / std::string(kBrainFileName)));

  // With both present the current folder wins and the older one is left alone.
  fs::create_directories(base / workspace_path_hash(root));
  ASSERT_TRUE(workspace_brain_dir(app(), root).ok());
  EXPECT_TRUE(fs::exists(base / workspace_path_hash(root)));
  EXPECT_TRUE(fs::exists(*dir / std::string(kBrainFileName)));
}

}  // namespace
}  // namespace quorvex::paths
