#include "registry/recent_workspaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "registry/registry_fixture.h"
#include "testing/file_text.h"

namespace quorvex::registry {
namespace {

namespace fs = std::filesystem;

class RecentWorkspaceList : public ::testing::Test {
 protected:
  fs::path file() const { return folders_.temp() / "data" / "Quorvex" / "recent-workspaces.json"; }
  fs::path folder(const std::string& name) const {
    fs::create_directories(folders_.temp() / "ws" / name);
    return fs::canonical(folders_.temp() / "ws" / name);
  }
  std::vector<std::string> paths(const std::vector<records::RecentWorkspace>& entries) const {
    std::vector<std::string> out;
    for (const auto& entry : entries) out.push_back(entry.path);
    return out;
  }

  RegistryFolders folders_;
};

TEST_F(RecentWorkspaceList, MissingFileIsAnEmptyList) {
  auto entries = load_recent_workspaces(folders_.app_paths());
  ASSERT_TRUE(entries.ok()) << entries.error();
  EXPECT_TRUE(entries->empty());
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(RecentWorkspaceList, RememberPutsTheFolderFirstOnceAndKeepsEight) {
  const fs::path a = folder("a");
  auto first = remember_recent_workspace(folders_.app_paths(), (a / "").string());
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_EQ(first->size(), 1u);
  EXPECT_EQ((*first)[0].name, "a");
  EXPECT_EQ((*first)[0].path, a.string());
  EXPECT_EQ(testing::read_text(file()).rfind("[\n  {\n    \"name\": \"a\",\n    \"path\": ", 0), 0u);

  for (int i = 0; i < 8; ++i)
    ASSERT_TRUE(remember_recent_workspace(folders_.app_paths(), folder("f" + std::to_string(i)).string()).ok());
  auto full = load_recent_workspaces(folders_.app_paths());
  ASSERT_EQ(full->size(), 8u);
  EXPECT_EQ(full->front().path, folder("f7").string());
  EXPECT_EQ(full->back().path, folder("f0").string());  // "a" aged out

  const std::uint64_t before = (*full)[3].opened_at;
  auto again = remember_recent_workspace(folders_.app_paths(), folder("f4").string());
  ASSERT_EQ(again->size(), 8u);
  EXPECT_EQ(again->front().path, folder("f4").string());
  EXPECT_GE(again->front().opened_at, before);
  const std::vector<std::string> listed = paths(*again);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), folder("f4").string()), 1);

  EXPECT_EQ(remember_recent_workspace(folders_.app_paths(), (folders_.temp() / "nope").string()).error(),
            "Workspace folder does not exist.");
  EXPECT_EQ(remember_recent_workspace(folders_.app_paths(), "/").error(),
            "Open a project folder \u2014 the filesystem root cannot be a Quorvex workspace.");
}

TEST_F(RecentWorkspaceList, AMissingFolderStaysAndIsShownAsMissing) {
  const fs::path gone = folder("gone");
  const fs::path here = folder("here");
  ASSERT_TRUE(remember_recent_workspace(folders_.app_paths(), gone.string()).ok());
  ASSERT_TRUE(remember_recent_workspace(folders_.app_paths(), here.string()).ok());
  fs::remove(gone);
  const std::string stored = testing::read_text(file());

  auto entries = load_recent_workspaces(folders_.app_paths());
  ASSERT_TRUE(entries.ok());
  EXPECT_EQ(paths(*entries), (std::vector<std::string>{here.string(), gone.string()}));
  EXPECT_EQ(testing::read_text(file()), stored);
  const OrderedJson shown = recent_workspaces_json(*entries);
  EXPECT_FALSE(shown[0].contains("missing"));
  EXPECT_EQ(shown[1]["missing"], true);
  EXPECT_EQ(shown[0].begin().key(), "name");

  fs::create_directories(gone);  // the folder comes back: so does the entry
  EXPECT_FALSE(recent_workspaces_json(*load_recent_workspaces(folders_.app_paths()))[1].contains("missing"));
}

TEST_F(RecentWorkspaceList, BareRootsAreDroppedAndDamagedFilesKept) {
  const fs::path a = folder("a");
  RegistryFolders::write(file(),
                         R"([{"name":"r","path":"/","openedAt":1},{"name":"d","path":"C:\\","openedAt":2},)"
                         R"({"name":"c","path":"C:","openedAt":3},{"name":"a","path":")" +
                             a.string() + R"(","openedAt":4,"pinned":true}])");
  auto entries = load_recent_workspaces(folders_.app_paths());
  ASSERT_TRUE(entries.ok()) << entries.error();
  EXPECT_EQ(paths(*entries), (std::vector<std::string>{"C:", a.string()}));
  EXPECT_EQ(paths(*records::read_recent_workspace_list(testing::read_text(file()))), paths(*entries));

  for (std::string damaged : {R"({"name":"x"})", R"([{"name":"x","path":"/p"}])", "[1,",
                              R"([{"name":"x","path":"/p","openedAt":-1}])"}) {
    RegistryFolders::write(file(), damaged);
    EXPECT_FALSE(load_recent_workspaces(folders_.app_paths()).ok()) << damaged;
    EXPECT_FALSE(remember_recent_workspace(folders_.app_paths(), a.string()).ok()) << damaged;
    EXPECT_EQ(testing::read_text(file()), damaged);
  }
  EXPECT_TRUE(is_bare_filesystem_root("/"));
  EXPECT_TRUE(is_bare_filesystem_root("c:/"));
  EXPECT_FALSE(is_bare_filesystem_root("//"));
  EXPECT_FALSE(is_bare_filesystem_root("/a"));
  EXPECT_FALSE(is_bare_filesystem_root(""));
}

}  // namespace
}  // namespace quorvex::registry
