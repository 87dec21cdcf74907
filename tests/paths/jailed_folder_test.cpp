// The folder jail on a real temporary tree, for both ways of looking a path up beneath the folder:
// openat2 (RESOLVE_BENEATH) and one component at a time, which runs where the kernel lacks it.

#include "paths/jailed_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "paths/descriptor_file_ops.h"
#include "support/files.h"
#include "testing/temp_dir.h"

namespace quorvex::paths {
namespace {
namespace fs = std::filesystem;

void put(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string read_fd(int fd) {
  auto text = read_whole_regular_file(fd, "file");
  return text.ok() ? *text : "error: " + text.error();
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class JailedFolderLookups : public ::testing::TestWithParam<BeneathLookup> {
 protected:
  void SetUp() override {
    base_ = fs::canonical(dir_.path());
    root_ = base_ / "w";
    fs::create_directories(root_ / "src" / "deep");
    fs::create_directories(base_ / "outside" / "sub");
    put(root_ / "src" / "a.txt", "a");
    put(root_ / "src" / "deep" / "b.txt", "b");
    put(base_ / "outside" / "secret.txt", "secret");
    fs::create_symlink("src", root_ / "in_rel");                       // relative, inside
    fs::create_symlink(root_ / "src", root_ / "in_abs");               // absolute, inside
    fs::create_symlink("../a.txt", root_ / "src" / "deep" / "up");     // "..", still inside
    fs::create_symlink("deep/../a.txt", root_ / "src" / "via_dots");   // ".." inside the target
    fs::create_symlink(".", root_ / "src" / "self");                   // the folder that holds it
    fs::create_symlink(base_ / "outside", root_ / "out_abs");          // absolute, outside
    fs::create_symlink("../outside/secret.txt", root_ / "out_rel");    // relative, outside
    fs::create_symlink("src/../../outside", root_ / "out_dots");       // out through ".."
    fs::create_symlink("../outside/new.txt", root_ / "dangling_out");  // outside and missing
    fs::create_symlink("missing", root_ / "dangling_in");              // inside and missing
    fs::create_symlink("loop_b", root_ / "loop_a");
    fs::create_symlink("loop_a", root_ / "loop_b");
    auto jail = JailedFolder::open(root_, GetParam());
    ASSERT_TRUE(jail.ok()) << jail.error();
    jail_.emplace(std::move(jail).value());
  }

  std::string read(const fs::path& relative) {
    OpenedBeneath opened = jail_->open_entry(relative, kReadWholeFileFlags);
    return opened.ok() ? read_fd(opened.fd.get()) : "errno " + std::string(std::strerror(opened.error));
  }

  quorvex::testing::TempDir dir_;
  fs::path base_, root_;
  std::optional<JailedFolder> jail_;
};

INSTANTIATE_TEST_SUITE_P(BothLookups, JailedFolderLookups,
                         ::testing::Values(BeneathLookup::Kernel, BeneathLookup::Components),
                         [](const auto& info) {
                           return info.param == BeneathLookup::Kernel ? "Kernel" : "Components";
                         });

TEST_P(JailedFolderLookups, LinksThatStayInsideAreFollowed) {
  const std::vector<std::pair<fs::path, std::string>> cases = {
      {"src/a.txt", "a"},   {"in_rel/a.txt", "a"}, {"in_abs/a.txt", "a"},        {"in_abs/deep/b.txt", "b"},
      {"src/deep/up", "a"}, {"src/via_dots", "a"}, {"src/self/self/a.txt", "a"}, {"in_rel/deep/up", "a"},
  };
  for (const auto& [path, content] : cases) EXPECT_EQ(read(path), content) << path;
  EXPECT_EQ(read("src/missing.txt"), "errno No such file or directory");
  EXPECT_EQ(read("dangling_in"), "errno No such file or directory");
  EXPECT_EQ(read("src/a.txt/x"), "errno Not a directory");
  // The folder itself, and a folder through a link, open as folders.
  for (const fs::path& folder : {fs::path(), fs::path("in_abs"), fs::path("src/self")}) {
    OpenedBeneath opened = jail_->open_entry(folder, O_RDONLY | O_DIRECTORY);
    ASSERT_TRUE(opened.ok()) << folder << ": " << std::strerror(opened.error);
    auto entries = read_folder_entries(std::move(opened.fd));
    ASSERT_TRUE(entries.ok());
    EXPECT_FALSE(entries->empty()) << folder;
  }
}

TEST_P(JailedFolderLookups, EscapesAreRefusedAtOpenTime) {
  for (const char* path : {"out_abs", "out_abs/secret.txt", "out_rel", "out_dots/secret.txt", "dangling_out",
                           "loop_a", "in_rel/../out_rel"}) {
    OpenedBeneath opened = jail_->open_entry(path, kReadWholeFileFlags);
    EXPECT_EQ(opened.error, EXDEV) << path;
    EXPECT_EQ(beneath_error_text(opened.error), "Path cannot escape the workspace.") << path;
  }
  EXPECT_EQ(jail_->open_parent("out_abs/new.txt", false).error, EXDEV);
  EXPECT_EQ(jail_->make_folders("out_abs/made"), EXDEV);
  EXPECT_EQ(jail_->open_parent("out_abs/made/x", true).error, EXDEV);
  EXPECT_FALSE(fs::exists(base_ / "outside" / "made"));
}

TEST_P(JailedFolderLookups, ParentsLeaveTheLastComponentAlone) {
  ParentBeneath parent = jail_->open_parent("in_abs/deep/up", false);
  ASSERT_TRUE(parent.ok()) << std::strerror(parent.error);
  EXPECT_EQ(parent.name, "up");
  struct stat info {};
  ASSERT_EQ(::fstatat(parent.folder.get(), "up", &info, AT_SYMLINK_NOFOLLOW), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  // A link to an outside file names only the link: its parent is the root.
  ParentBeneath link = jail_->open_parent("out_rel", false);
  ASSERT_TRUE(link.ok());
  EXPECT_EQ(link.name, "out_rel");
  EXPECT_EQ(jail_->open_parent("", false).error, EINVAL);
  EXPECT_EQ(jail_->open_parent("nope/x", false).error, ENOENT);

  ParentBeneath made = jail_->open_parent("in_rel/new/deeper/x.txt", true);
  ASSERT_TRUE(made.ok()) << std::strerror(made.error);
  ASSERT_TRUE(write_file_atomic_at(made.folder.get(), made.name, "x").ok());
  EXPECT_EQ(slurp(root_ / "src" / "new" / "deeper" / "x.txt"), "x");
}

TEST_P(JailedFolderLookups, MakeFolders) {
  EXPECT_EQ(jail_->make_folders(""), 0);
  EXPECT_EQ(jail_->make_folders("in_abs/m1/m2"), 0);
  EXPECT_TRUE(fs::is_directory(root_ / "src" / "m1" / "m2"));
  EXPECT_EQ(jail_->make_folders("in_abs/m1/m2"), 0);
  EXPECT_EQ(jail_->make_folders("src/a.txt"), EEXIST);
  EXPECT_EQ(jail_->make_folders("src/a.txt/x"), ENOTDIR);
  EXPECT_EQ(jail_->make_folders("dangling_in/x"), ENOENT);
}

TEST_P(JailedFolderLookups, LookupErrorsKeepTheirTextAndSayWhatIsMissing) {
  struct Case {
    const char* what;
    int error;
    std::string text;
    ErrorKind kind;
  };
  const Case cases[] = {
      {"missing folder on the way", jail_->open_parent("nope/x", false).error, "No such file or directory",
       ErrorKind::kNotFound},
      {"missing link target", jail_->open_entry("dangling_in", kReadWholeFileFlags).error,
       "No such file or directory", ErrorKind::kNotFound},
      {"escape", jail_->open_entry("out_rel", kReadWholeFileFlags).error, "Path cannot escape the workspace.",
       ErrorKind::kOther},
      {"file on the way", jail_->open_entry("src/a.txt/x", kReadWholeFileFlags).error, "Not a directory",
       ErrorKind::kOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Err error = beneath_error(c.error);
    EXPECT_EQ(error.message, c.text);
    EXPECT_EQ(error.message, beneath_error_text(c.error));
    EXPECT_EQ(error.kind, c.kind);
  }

  auto gone = JailedFolder::open(base_ / "gone", GetParam());
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error(), "No such file or directory");
  EXPECT_EQ(gone.error_kind(), ErrorKind::kNotFound);
  auto file = JailedFolder::open(root_ / "src" / "a.txt", GetParam());
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(file.error(), "Not a directory");
  EXPECT_EQ(file.error_kind(), ErrorKind::kOther);
}

// A thread exchanges a folder of the workspace with a link to an outside folder a fixed number
// of times while reads, writes, folder creation, removal, renames and listings go through that
// folder. Whichever way each race falls, nothing outside is touched.
TEST_P(JailedFolderLookups, SwappingAFolderForAnOutsideLinkNeverReachesOutside) {
  constexpr int kSwaps = 60'000;  // even: the folder ends where it started
  constexpr int kRounds = 1'000;
  const fs::path outside = base_ / "outside";
  fs::create_directories(root_ / "d");
  put(root_ / "d" / "inside.txt", "inside");
  fs::create_symlink(outside, root_ / "l");
  for (int i = 0; i < 4; ++i) put(outside / ("victim" + std::to_string(i)), "victim");
  const std::set<std::string> outside_before = names_in(outside);

  std::atomic<int> swap_failures{0};
  std::thread swapper([&] {
    for (int i = 0; i < kSwaps; ++i) {
      if (::renameat2(AT_FDCWD, (root_ / "d").c_str(), AT_FDCWD, (root_ / "l").c_str(), RENAME_EXCHANGE) != 0)
        ++swap_failures;
    }
  });

  int reads = 0, listings = 0, successes = 0;
  for (int i = 0; i < kRounds; ++i) {
    const std::string n = std::to_string(i);
    OpenedBeneath secret = jail_->open_entry("d/secret.txt", kReadWholeFileFlags);
    if (secret.ok()) ++reads;

    OpenedBeneath folder = jail_->open_entry("d", O_RDONLY | O_DIRECTORY);
    if (folder.ok()) {
      auto entries = read_folder_entries(std::move(folder.fd));
      for (const FolderEntry& entry : entries.value_or({})) listings += entry.name == "secret.txt";
    }

    ParentBeneath parent = jail_->open_parent("d/w" + n, true);
    if (parent.ok()) {
      successes += write_file_atomic_at(parent.folder.get(), parent.name, "w").ok();
      successes += ::mkdirat(parent.folder.get(), ("n" + n).c_str(), 0777) == 0;
      successes += remove_entry_at(parent.folder.get(), "victim" + std::to_string(i % 4)) == 0;
      successes +=
          ::renameat(parent.folder.get(), ("w" + n).c_str(), parent.folder.get(), ("r" + n).c_str()) == 0;
    }
    successes += jail_->make_folders("d/m" + n) == 0;
  }
  swapper.join();
  EXPECT_EQ(swap_failures.load(), 0);
  EXPECT_EQ(reads, 0) << "outside file opened";
  EXPECT_EQ(listings, 0) << "outside folder listed";
  EXPECT_EQ(names_in(outside), outside_before) << "outside folder changed";
  EXPECT_EQ(slurp(outside / "secret.txt"), "secret");
  EXPECT_TRUE(fs::is_symlink(root_ / "l"));
  EXPECT_GT(successes, 0);  // the work did happen inside
}

}  // namespace
}  // namespace quorvex::paths
