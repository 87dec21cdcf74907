#include "orchestrator/jobs/extra_folder_binding.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "lanes/folder_bindings.h"
#include "lanes/lane_reads.h"
#include "testing/kept_events.h"
#include "testing/temp_dir.h"

namespace quorvex::orchestrator::jobs {
namespace {

namespace fs = std::filesystem;
using records::stored::AttachedLaneFolder;

struct Lanes {
  Lanes()
      : host(lanes::PersistedLanes{},
             ports::AppPaths{temp.path() / "data", temp.path() / "cache", temp.path() / "config", temp.path()}) {
    project = temp.path() / "project";
    extra = temp.path() / "extra";
    second_extra = temp.path() / "docs";
    for (const fs::path& folder : {project, extra, second_extra}) fs::create_directories(folder);
    host.attach(events, nullptr);
  }
  std::vector<std::string> attached(const std::string& chat) {
    std::vector<std::string> folders;
    if (auto binding = lanes::binding_for_chat(host.lanes(), chat)) {
      for (const auto& folder : binding->attached) folders.push_back(folder.folder);
    }
    return folders;
  }
  std::vector<std::pair<std::string, Json>> changes() {
    std::vector<std::pair<std::string, Json>> kept;
    for (auto& sent : events->sent()) {
      if (sent.first == kChatLaneBindingChangedEvent) kept.push_back(sent);
    }
    return kept;
  }

  quorvex::testing::TempDir temp;
  fs::path project, extra, second_extra;
  std::shared_ptr<quorvex::testing::KeptEvents> events = std::make_shared<quorvex::testing::KeptEvents>();
  lanes::ChatLaneHost host;
};

TEST(ExtraFolderBindingTest, EachFolderGoesToBothChatsAndIsAnnouncedWithTheProjectFolder) {
  Lanes lanes;
  for (const char* chat : {"thread-a", "thread-b"}) {
    ASSERT_TRUE(lanes::bind_chat_folder(lanes.host.lanes(), chat, lanes.project.string()).ok());
  }
  const std::vector<AttachedLaneFolder> folders = {{"   ", true},
                                                   {lanes.project.string(), true},
                                                   {(lanes.project / "." / "").string(), false},
                                                   {" " + lanes.extra.string() + " ", true},
                                                   {lanes.second_extra.string(), false}};
  ASSERT_TRUE(
      bind_extra_folders_to_chats(&lanes.host, "thread-a", "thread-b", lanes.project.string(), folders).ok());
  const std::vector<std::string> expected = {lanes.extra.string(), lanes.second_extra.string()};
  EXPECT_EQ(lanes.attached("thread-a"), expected);
  EXPECT_EQ(lanes.attached("thread-b"), expected);
  const auto changes = lanes.changes();
  ASSERT_EQ(changes.size(), 4U);
  const char* chats[] = {"thread-a", "thread-b", "thread-a", "thread-b"};
  for (std::size_t at = 0; at < 4; ++at) {
    EXPECT_EQ(changes[at].second, (Json{{"chatId", chats[at]}, {"folder", lanes.project.string()}}));
  }
}

TEST(ExtraFolderBindingTest, OnlyTheFirstChatsFailureCounts) {
  Lanes lanes;
  ASSERT_TRUE(lanes::bind_chat_folder(lanes.host.lanes(), "thread-a", lanes.project.string()).ok());
  const std::vector<AttachedLaneFolder> folders = {{lanes.extra.string(), true}};
  // The second chat has no main folder: its attach fails, the call does not.
  ASSERT_TRUE(
      bind_extra_folders_to_chats(&lanes.host, "thread-a", "thread-b", lanes.project.string(), folders).ok());
  EXPECT_EQ(lanes.attached("thread-a"), std::vector<std::string>{lanes.extra.string()});
  EXPECT_EQ(lanes.changes().size(), 2U);

  Lanes unbound;
  Status failed = bind_extra_folders_to_chats(&unbound.host, "thread-a", "thread-b", unbound.project.string(),
                                              {{unbound.extra.string(), true}});
  EXPECT_FALSE(failed.ok());
  EXPECT_TRUE(unbound.changes().empty());
}

TEST(ExtraFolderBindingTest, NoLanesOrNoFoldersChangeNothing) {
  EXPECT_TRUE(bind_extra_folders_to_chats(nullptr, "a", "b", "/tmp", {{"/var", true}}).ok());
  Lanes lanes;
  EXPECT_TRUE(bind_extra_folders_to_chats(&lanes.host, "a", "b", lanes.project.string(), {}).ok());
  EXPECT_TRUE(lanes.changes().empty());
}

}  // namespace
}  // namespace quorvex::orchestrator::jobs
