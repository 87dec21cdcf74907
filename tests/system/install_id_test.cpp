#include "system/install_id.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/uuid.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quorvex::system {
namespace {

namespace fs = std::filesystem;
using testing::read_text;

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool is_lower_v4(const std::string& id) {
  if (id.size() != 36 || id[14] != '4') return false;
  if (std::string("89ab").find(id[19]) == std::string::npos) return false;
  return parse_uuid(id) == id;
}

TEST(InstallId, ReadsEveryUuidFormInEitherCase) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "desktop-install-id";
  const std::string lower = "0f8fad5b-d9cb-469f-a165-70867728950e";
  for (const char* form : {"0f8fad5bd9cb469fa16570867728950E\n", "{0F8FAD5B-D9CB-469F-A165-70867728950E}",
                           " urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e\r\n"}) {
    write_text(file, form);
    EXPECT_EQ(read_desktop_install_id(file), lower) << form;
  }
  for (const char* wrong : {"", "hello", "0f8fad5b-d9cb-469f-a165-70867728950e0", "0f8fad5b d9cb"}) {
    write_text(file, wrong);
    EXPECT_EQ(read_desktop_install_id(file), std::nullopt) << wrong;
  }
  EXPECT_EQ(read_desktop_install_id(dir.path() / "missing"), std::nullopt);
}

TEST(InstallId, CreatesTheFileOnceAndReadsItBack) {
  testing::TempDir dir;
  const fs::path folder = dir.path() / "data" / "dev.quorvex.app";
  auto first = load_or_create_install_id_in(folder);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_TRUE(is_lower_v4(*first)) << *first;
  EXPECT_EQ(read_text(folder / "desktop-install-id"), *first + "\n");

  auto second = load_or_create_install_id_in(folder);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(*second, *first);
  // Nothing but the id file is left in the folder.
  std::vector<fs::path> entries(fs::directory_iterator(folder), fs::directory_iterator{});
  EXPECT_EQ(entries.size(), 1u);
}

TEST(InstallId, UpperCaseIdWithBlankLinesIsReadNotRewritten) {
  testing::TempDir dir;
  const std::string stored = "\n\n  0F8FAD5B-D9CB-469F-A165-70867728950E  \n\n";
  write_text(dir.path() / "desktop-install-id", stored);
  auto id = load_or_create_install_id_in(dir.path());
  ASSERT_TRUE(id.ok()) << id.error();
  EXPECT_EQ(*id, "0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_EQ(read_text(dir.path() / "desktop-install-id"), stored);
}

TEST(InstallId, OtherTextIsUnreadableAndNeverReplaced) {
  testing::TempDir dir;
  write_text(dir.path() / "desktop-install-id", "not an id\n");
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto id = load_or_create_install_id_in(dir.path());
    ASSERT_FALSE(id.ok());
    EXPECT_EQ(id.error(), "Desktop install id file exists but is unreadable");
  }
  EXPECT_EQ(read_text(dir.path() / "desktop-install-id"), "not an id\n");
  std::vector<fs::path> entries(fs::directory_iterator(dir.path()), fs::directory_iterator{});
  EXPECT_EQ(entries.size(), 1u) << "no temporary file is left behind";
}

TEST(InstallId, FolderThatCannotBeCreated) {
  testing::TempDir dir;
  write_text(dir.path() / "file", "x");
  auto id = load_or_create_install_id_in(dir.path() / "file" / "sub");
  ASSERT_FALSE(id.ok());
  EXPECT_EQ(id.error().rfind("Could not create Quorvex app data folder: ", 0), 0u) << id.error();
}

TEST(InstallId, ReadOnlyFolderGivesTheCreateErrorAndLeavesNoFile) {
  testing::TempDir dir;
  fs::path folder = dir.path() / "ro";
  fs::create_directories(folder);
  ::chmod(folder.c_str(), 0555);
  // Permission bits do not stop the superuser; /proc is read-only for everyone.
  if (::access(folder.c_str(), W_OK) == 0) folder = "/proc/self";
  auto id = load_or_create_install_id_in(folder);
  ASSERT_FALSE(id.ok());
  EXPECT_EQ(id.error().rfind("Could not create desktop install id: ", 0), 0u) << id.error();
  EXPECT_FALSE(fs::exists(folder / "desktop-install-id"));
}

TEST(InstallId, ConcurrentCreatorsAgreeOnOneId) {
  for (int round = 0; round < 20; ++round) {
    testing::TempDir dir;
    constexpr int kThreads = 8;
    std::vector<std::string> ids(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        auto id = load_or_create_install_id_in(dir.path());
        ids[i] = id.ok() ? *id : "error: " + id.error();
      });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& id : ids) EXPECT_EQ(id, ids[0]);
    EXPECT_EQ(read_text(dir.path() / "desktop-install-id"), ids[0] + "\n");
  }
}

}  // namespace
}  // namespace quorvex::system
