#include "support/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace quorvex {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quorvex-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }

  static void put(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  static std::string get(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static unsigned mode_of(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    return info.st_mode & 07777;
  }
  // Names in the folder: proves no temporary file was left behind.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_)) found.insert(entry.path().filename().string());
    return found;
  }

  fs::path dir_;
};

// Runs body with the process umask set to mask.
template <class F>
void with_umask(mode_t mask, F body) {
  const mode_t old = ::umask(mask);
  body();
  ::umask(old);
}

TEST_F(FilesTest, ReadTextFile) {
  put(dir_ / "a.txt", "héllo\n");
  EXPECT_EQ(read_text_file(dir_ / "a.txt").value(), "héllo\n");
  put(dir_ / "empty", "");
  EXPECT_EQ(read_text_file(dir_ / "empty").value(), "");

  auto missing = read_text_file(dir_ / "missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory");

  auto folder = read_text_file(dir_);
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), "Is a directory");

  put(dir_ / "bad", "ok\xC3(");
  auto bad = read_text_file(dir_ / "bad");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "stream did not contain valid UTF-8");
}

TEST_F(FilesTest, AtomicWriteCreatesWithTheExactModeWhateverTheUmask) {
  with_umask(077, [&] {
    ASSERT_TRUE(write_file_atomic(dir_ / "shim", "#!/bin/sh\n", fs::perms(0755)).ok());
  });
  with_umask(022, [&] {
    ASSERT_TRUE(write_file_atomic(dir_ / "secret.json", "{}", fs::perms(0600)).ok());
  });
  EXPECT_EQ(mode_of(dir_ / "shim"), 0755u);
  EXPECT_EQ(mode_of(dir_ / "secret.json"), 0600u);
  EXPECT_EQ(get(dir_ / "shim"), "#!/bin/sh\n");
  EXPECT_EQ(names(), (std::set<std::string>{"secret.json", "shim"}));
}

TEST_F(FilesTest, AtomicWriteReplacesContentAndKeepsTheOldModeWhenNoneIsGiven) {
  const auto file = dir_ / "settings.json";
  ASSERT_TRUE(write_file_atomic(file, "old old old", fs::perms(0600)).ok());
  with_umask(022, [&] { ASSERT_TRUE(write_file_atomic(file, "new").ok()); });
  EXPECT_EQ(get(file), "new");
  EXPECT_EQ(mode_of(file), 0600u);  // not widened to 0644

  with_umask(022, [&] { ASSERT_TRUE(write_file_atomic(dir_ / "fresh", "x").ok()); });
  EXPECT_EQ(mode_of(dir_ / "fresh"), 0644u);
}

TEST_F(FilesTest, AtomicWriteFailureLeavesTargetAndNoTemporaryFile) {
  // The target is a folder: the rename fails after the temporary was written.
  fs::create_directory(dir_ / "target");
  auto over_folder = write_file_atomic(dir_ / "target", "data");
  ASSERT_FALSE(over_folder.ok());
  EXPECT_EQ(over_folder.error(), "Is a directory");
  EXPECT_TRUE(fs::is_directory(dir_ / "target"));

  auto no_folder = write_file_atomic(dir_ / "missing" / "file", "data");
  ASSERT_FALSE(no_folder.ok());
  EXPECT_EQ(no_folder.error(), "No such file or directory");
  EXPECT_EQ(names(), (std::set<std::string>{"target"}));
}

TEST_F(FilesTest, AtomicWriteThatCannotWriteKeepsTheOldContent) {
  const auto file = dir_ / "data.json";
  put(file, "old content");
  // A file-size limit makes the write itself fail (EFBIG), even for root.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &previous);
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  small.rlim_cur = 4;
  ::setrlimit(RLIMIT_FSIZE, &small);
  auto written = write_file_atomic(file, std::string(100, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::sigaction(SIGXFSZ, &previous, nullptr);

  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "File too large");
  EXPECT_EQ(get(file), "old content");
  EXPECT_EQ(names(), (std::set<std::string>{"data.json"}));
}

TEST_F(FilesTest, AtomicWriteInReadOnlyFolderFailsAndKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  const auto file = dir_ / "data.json";
  put(file, "old content");
  fs::permissions(dir_, fs::perms(0555));
  auto written = write_file_atomic(file, "new content");
  fs::permissions(dir_, fs::perms(0755));
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "Permission denied");
  EXPECT_EQ(get(file), "old content");
  EXPECT_EQ(names(), (std::set<std::string>{"data.json"}));
}

TEST_F(FilesTest, ConcurrentAtomicWritesLeaveOneWholeVersion) {
  const auto file = dir_ / "shared.json";
  std::vector<std::string> versions;
  for (int i = 0; i < 8; ++i) versions.push_back(std::string(20000, static_cast<char>('a' + i)));
  std::vector<std::thread> threads;
  for (const auto& version : versions) {
    threads.emplace_back([&file, &version] {
      for (int round = 0; round < 5; ++round) EXPECT_TRUE(write_file_atomic(file, version).ok());
    });
  }
  for (auto& thread : threads) thread.join();
  const std::string content = get(file);
  EXPECT_NE(std::find(versions.begin(), versions.end(), content), versions.end());
  EXPECT_EQ(names(), (std::set<std::string>{"shared.json"}));
}

// The descriptor form writes into the folder that was opened, wherever its name has gone since,
// and replaces a link with the file rather than writing through it.
TEST_F(FilesTest, AtomicWriteAtADescriptorStaysInTheOpenedFolder) {
  fs::create_directory(dir_ / "opened");
  fs::create_directory(dir_ / "elsewhere");
  put(dir_ / "elsewhere" / "target.txt", "elsewhere");
  const int folder = ::open((dir_ / "opened").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  // The name now leads elsewhere; the descriptor still holds the opened folder.
  fs::rename(dir_ / "opened", dir_ / "moved");
  fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "opened");
  with_umask(022, [&] { ASSERT_TRUE(write_file_atomic_at(folder, "target.txt", "written").ok()); });
  EXPECT_EQ(get(dir_ / "moved" / "target.txt"), "written");
  EXPECT_EQ(mode_of(dir_ / "moved" / "target.txt"), 0644u);
  EXPECT_EQ(get(dir_ / "elsewhere" / "target.txt"), "elsewhere");

  ::symlink((dir_ / "elsewhere" / "target.txt").c_str(), (dir_ / "moved" / "link.txt").c_str());
  ASSERT_TRUE(write_file_atomic_at(folder, "link.txt", "replaced", fs::perms(0600)).ok());
  EXPECT_FALSE(fs::is_symlink(dir_ / "moved" / "link.txt"));
  EXPECT_EQ(get(dir_ / "moved" / "link.txt"), "replaced");
  EXPECT_EQ(mode_of(dir_ / "moved" / "link.txt"), 0600u);
  EXPECT_EQ(get(dir_ / "elsewhere" / "target.txt"), "elsewhere");

  for (const char* name : {"", ".", "..", "a/b"}) {
    auto refused = write_file_atomic_at(folder, name, "x");
    ASSERT_FALSE(refused.ok()) << name;
    EXPECT_EQ(refused.error(), "Is a directory") << name;
  }
  ::close(folder);
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir_ / "moved"))
    left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"link.txt", "target.txt"}));  // no temporary file left
}

TEST_F(FilesTest, ExclusiveCreateHasExactlyOneWinner) {
  const auto file = dir_ / "desktop-install-id";
  with_umask(077, [&] {
    ASSERT_TRUE(create_file_exclusive(file, "first", fs::perms(0644)).ok());
  });
  EXPECT_EQ(mode_of(file), 0644u);
  auto second = create_file_exclusive(file, "second");
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "File exists");
  EXPECT_EQ(second.error_kind(), ErrorKind::kAlreadyExists);
  EXPECT_EQ(get(file), "first");

  const auto raced = dir_ / "raced";
  std::atomic<int> winners{0};
  std::atomic<int> told_it_exists{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      Status made = create_file_exclusive(raced, "writer " + std::to_string(t));
      if (made.ok()) ++winners;
      if (!made.ok() && made.error_kind() == ErrorKind::kAlreadyExists) ++told_it_exists;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(winners.load(), 1);
  EXPECT_EQ(told_it_exists.load(), 7) << "every loser learns that the file exists";
  EXPECT_EQ(get(raced).rfind("writer ", 0), 0u);
}

TEST_F(FilesTest, ErrorsSayWhetherTheFileIsMissingOrThere) {
  const auto missing_folder = dir_ / "missing" / "file.txt";
  struct Case {
    const char* what;
    Status outcome;
    std::string error;
    ErrorKind kind;
  };
  auto read = read_text_file(dir_ / "absent.txt");
  put(dir_ / "there.txt", "x");
  const Case cases[] = {
      {"read of a missing file", read.ok() ? Status() : Err(read), "No such file or directory",
       ErrorKind::kNotFound},
      {"create in a missing folder", create_file_exclusive(missing_folder, "x"), "No such file or directory",
       ErrorKind::kNotFound},
      {"atomic write in a missing folder", write_file_atomic(missing_folder, "x"), "No such file or directory",
       ErrorKind::kNotFound},
      {"create over a file", create_file_exclusive(dir_ / "there.txt", "x"), "File exists",
       ErrorKind::kAlreadyExists},
      {"atomic write to a folder", write_file_atomic(dir_, "x"), "Is a directory", ErrorKind::kOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.outcome.ok());
    EXPECT_EQ(c.outcome.error(), c.error);
    EXPECT_EQ(c.outcome.error_kind(), c.kind);
  }
}

}  // namespace
}  // namespace quorvex
