// The ignore-aware walk on several threads shows what the walk on one thread
// shows, each entry once, one folder's entries from one thread in listing order;
// the index walk built on it lists the same files in the same order for any
// number of threads; and of several failures it answers the same one every run.

#include "workspace/parallel_ignore_walk.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "workspace/ignore_aware_walk.h"
#include "workspace/index_build.h"
#include "workspace/index_file_policy.h"
#include "workspace/index_test_support.h"
#include "workspace/workspace_ignore.h"

namespace quorvex::workspace::parallel_walk_test {
namespace {
namespace fs = std::filesystem;
using index_test::put;
using Texts = std::vector<std::string>;

constexpr std::size_t kThreadCounts[] = {1, 2, 3, 8, 16};

std::string parallel_walk_failure_text(const std::error_code& error, const fs::path& where) {
  return error.message() + ": " + where.string();
}


// A tree of many folders (so that several threads share it), nested rule files
// with exceptions, ignored folders, links to files and folders (one back to the
// root), a folder name with a "\" and empty folders.
void make_tree(const fs::path& root) {
  put(root / ".gitignore", "*.log\n!keep.log\nbuild-*/\n/top-only/\n*.tmp\n");
  put(root / ".git" / "info" / "exclude", "secret*\n");
  for (int package = 0; package < 12; ++package) {
    const fs::path base = root / ("pkg-" + std::to_string(package));
    if (package % 3 == 0) put(base / ".gitignore", "fixtures/\n*.snap\n!keep.snap\n");
    if (package % 4 == 1) put(base / "src" / ".gitignore", "!*.log\ngen/\n");
    for (int module = 0; module < 6; ++module) {
      const fs::path folder = base / "src" / ("mod" + std::to_string(module)) / (module % 2 ? "deep/er" : "flat");
      for (const char* name : {"a.ts", "b.py", "c.log", "keep.log", "d.snap", "keep.snap", "logo.png", "e.tmp",
                               "secret.txt", "yarn.lock", "f.rs"}) {
        put(folder / name, "x");
      }
      put(folder / "gen" / "g.ts", "x");
      put(folder / "fixtures" / "h.ts", "x");
      put(folder / "build-1" / "i.ts", "x");
    }
    put(base / "node_modules" / "dep" / "index.js", "x");
    put(base / "top-only" / "kept.ts", "x");  // the anchored rule holds at the root only
    fs::create_directories(base / "empty" / "inside");
  }
  put(root / "top-only" / "gone.ts", "x");
  // Names that the folder "mod0" begins: its files come among them where its name sorts.
  for (const char* name : {"mod0.ts", "mod0-x.ts", "mod0_x.ts", "Mod0.ts", "mod00.ts"}) {
    put(root / "pkg-0" / "src" / name, "x");
  }
  put(root / "a\\b" / ".gitignore", "*.md\n");
  put(root / "a\\b" / "c.md", "x");
  put(root / "a\\b" / "c.ts", "x");
  fs::create_directory_symlink(root, root / "pkg-0" / "loop");
  fs::create_directory_symlink(root / "pkg-1", root / "link-to-pkg-1");
  fs::create_symlink(root / "pkg-2" / "src" / "mod0" / "flat" / "a.ts", root / "link-to-a.ts");
  fs::create_symlink(root / "missing", root / "dangling");
}

// The index walk's choice of entries, on the walk of one thread: the reference.
Texts sequential_index_files(const fs::path& root, const fs::path& folder, std::string_view prefix) {
  WorkspaceIgnore ignore = load_workspace_ignore(root);
  std::string base;
  for (const fs::path& part : fs::path(prefix)) {
    base = base.empty() ? part.string() : base + "/" + part.string();
    add_gitignore_dir(ignore, root / base, base);
  }
  Texts files;
  Status walked = walk_ignore_aware(
      folder, prefix, ignore,
      [&](const IgnoreWalkEntry& entry) -> Result<WalkStep> {
        if (entry.type == fs::file_type::directory) return WalkStep::kDescend;
        if (entry.type != fs::file_type::regular) return WalkStep::kSkip;
        if (is_lockfile_name(entry.name) || is_binary_extension(entry.name)) return WalkStep::kSkip;
        files.push_back(entry.path.string());
        return WalkStep::kTake;
      },
      parallel_walk_failure_text);
  EXPECT_TRUE(walked.ok()) << walked.error();
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    return walk_order_before(a, b);
  });
  return files;
}

Texts collected(const fs::path& root, const fs::path& folder, std::size_t threads) {
  auto files = collect_indexable_files(root, folder, threads);
  EXPECT_TRUE(files.ok()) << files.error();
  return files.ok() ? *files : Texts{};
}

TEST(ParallelIndexWalk, ListsTheSameFilesInTheSameOrderForAnyNumberOfThreads) {
  testing::TempDir dir;
  const fs::path root = dir.path() / "proj";
  make_tree(root);
  const Texts reference = sequential_index_files(root, root, "");
  ASSERT_GT(reference.size(), 300u);
  for (const std::size_t threads : kThreadCounts) {
    for (int run = 0; run < 10; ++run) {
      ASSERT_EQ(collected(root, root, threads), reference) << threads << " threads, run " << run;
    }
  }
  // A folder below the root, walked with the rules of the folders on the way.
  for (const char* below : {"pkg-1/src", "pkg-3", "a\\b"}) {
    const Texts below_reference = sequential_index_files(root, root / below, below);
    ASSERT_FALSE(below_reference.empty()) << below;
    for (const std::size_t threads : kThreadCounts) {
      EXPECT_EQ(collected(root, root / below, threads), below_reference) << below << ", " << threads << " threads";
    }
  }
}

struct Shown {
  std::string relative;
  std::string parent;
  std::size_t thread;
};

TEST(ParallelIgnoreWalk, ShowsWhatTheWalkOnOneThreadShowsEachOnceAndEachFolderFromOneThreadInListingOrder) {
  testing::TempDir dir;
  const fs::path root = dir.path() / "proj";
  make_tree(root);
  // Some folders left out or taken whole; the rest entered (links never are).
  const auto step_for = [](std::string_view relative) {
    if (relative == "pkg-4" || relative == "pkg-5/src/mod1") return WalkStep::kSkip;
    if (relative == "pkg-6/src") return WalkStep::kTake;
    return WalkStep::kDescend;
  };
  Texts sequential;
  {
    WorkspaceIgnore ignore = load_workspace_ignore(root);
    Status walked = walk_ignore_aware(
        root, "", ignore,
        [&](const IgnoreWalkEntry& entry) -> Result<WalkStep> {
          sequential.push_back(std::string(entry.relative) + " (" + index_test::walked_type_name(entry.type) + ")");
          return step_for(entry.relative);
        },
        parallel_walk_failure_text);
    ASSERT_TRUE(walked.ok()) << walked.error();
    std::sort(sequential.begin(), sequential.end());
  }
  for (const std::size_t threads : kThreadCounts) {
    const WorkspaceIgnore ignore = load_workspace_ignore(root);
    std::mutex mutex;
    std::vector<Shown> shown;
    Status walked = walk_ignore_aware_parallel(
        root, "", ignore,
        [&](const IgnoreWalkEntry& entry, std::size_t thread) -> Result<WalkStep> {
          EXPECT_EQ(entry.path, root / std::string(entry.relative));
          const std::size_t slash = entry.relative.rfind('/');
          std::lock_guard lock(mutex);
          shown.push_back({std::string(entry.relative) + " (" + index_test::walked_type_name(entry.type) + ")",
                           std::string(entry.relative.substr(0, slash == std::string_view::npos ? 0 : slash)),
                           thread});
          return step_for(entry.relative);
        },
        parallel_walk_failure_text, threads);
    ASSERT_TRUE(walked.ok()) << walked.error();

    Texts all;
    std::map<std::string, std::set<std::size_t>> threads_of_folder;
    std::map<std::string, Texts> names_of_folder;
    for (const Shown& entry : shown) {
      EXPECT_LT(entry.thread, threads);
      all.push_back(entry.relative);
      threads_of_folder[entry.parent].insert(entry.thread);
      names_of_folder[entry.parent].push_back(entry.relative);
    }
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, sequential) << threads << " threads";  // the same entries, none twice
    for (const auto& [folder, seen] : threads_of_folder) EXPECT_EQ(seen.size(), 1u) << folder;
    // One folder's entries in the order the file system lists them.
    for (const auto& [folder, names] : names_of_folder) {
      Texts listed;
      for (const fs::directory_entry& entry : fs::directory_iterator(root / folder)) {
        const std::string relative = folder.empty() ? entry.path().filename().string()
                                                    : folder + "/" + entry.path().filename().string();
        const std::string text = relative + " (" + index_test::walked_type_name(entry.symlink_status().type()) + ")";
        if (std::find(names.begin(), names.end(), text) != names.end()) listed.push_back(text);
      }
      EXPECT_EQ(names, listed) << folder;
    }
  }
}

TEST(ParallelIgnoreWalk, OfSeveralVisitorFailuresAnswersTheFirstInWalkOrderWithItsKind) {
  testing::TempDir dir;
  const fs::path root = dir.path() / "proj";
  make_tree(root);
  const std::map<std::string, Err> failing = {
      {"pkg-9/src/mod2/flat/a.ts", Err("late", ErrorKind::kOther)},
      {"pkg-1/src/mod3/deep", Err("early", ErrorKind::kNotFound)},
      {"pkg-10/f.ts", Err("between", ErrorKind::kOther)},  // "pkg-10" comes before "pkg-9"
  };
  const WorkspaceIgnore ignore = load_workspace_ignore(root);
  for (const std::size_t threads : kThreadCounts) {
    for (int run = 0; run < 10; ++run) {
      Status walked = walk_ignore_aware_parallel(
          root, "", ignore,
          [&](const IgnoreWalkEntry& entry, std::size_t) -> Result<WalkStep> {
            const auto failure = failing.find(std::string(entry.relative));
            if (failure != failing.end()) return failure->second;
            return WalkStep::kDescend;
          },
          parallel_walk_failure_text, threads);
      ASSERT_FALSE(walked.ok());
      EXPECT_EQ(walked.error(), "early") << threads << " threads";
      EXPECT_EQ(walked.error_kind(), ErrorKind::kNotFound);
    }
  }
  Status missing = walk_ignore_aware_parallel(
      root / "missing", "missing", ignore, [](const IgnoreWalkEntry&, std::size_t) -> Result<WalkStep> {
        return WalkStep::kTake;
      },
      parallel_walk_failure_text, 4);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory: " + (root / "missing").string());
}

// Runs `work` in a child process without root's right to read every folder, and answers what it answered.
std::string unprivileged(const std::function<std::string()>& work) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    std::string answer;
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      answer = "could not leave root";
    } else {
      answer = work();
    }
    const ssize_t written = ::write(pipe_ends[1], answer.data(), answer.size());
    ::_exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  std::string answer;
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, got);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return answer;
}

std::string walk_answer(const fs::path& root, std::size_t threads) {
  auto files = collect_indexable_files(root, root, threads);
  return files.ok() ? "listed " + std::to_string(files->size()) : files.error();
}

std::string sequential_walk_answer(const fs::path& root) {
  WorkspaceIgnore ignore = load_workspace_ignore(root);
  std::size_t taken = 0;
  Status walked = walk_ignore_aware(
      root, "", ignore,
      [&](const IgnoreWalkEntry& entry) -> Result<WalkStep> {
        if (entry.type == fs::file_type::directory) return WalkStep::kDescend;
        if (entry.type != fs::file_type::regular) return WalkStep::kSkip;
        if (is_lockfile_name(entry.name) || is_binary_extension(entry.name)) return WalkStep::kSkip;
        ++taken;
        return WalkStep::kTake;
      },
      [](const std::error_code& error, const fs::path& where) { return error.message() + ": " + where.string(); });
  return walked.ok() ? "listed " + std::to_string(taken) : walked.error();
}

TEST(ParallelIndexWalk, AFolderThatCannotBeListedFailsTheWalkAsOnOneThread) {
  testing::TempDir dir;
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const fs::path root = dir.path() / "proj";
  make_tree(root);
  // An ignored folder that cannot be listed is never entered, so it fails nothing.
  fs::permissions(root / "pkg-3" / "node_modules", fs::perms::none);
  EXPECT_EQ(unprivileged([&] { return walk_answer(root, 4); }),
            unprivileged([&] { return sequential_walk_answer(root); }));
  EXPECT_TRUE(unprivileged([&] { return walk_answer(root, 4); }).starts_with("listed "));

  fs::permissions(root / "pkg-7" / "src" / "mod4", fs::perms::none);
  const std::string expected = "Permission denied: " + (root / "pkg-7" / "src" / "mod4").string();
  EXPECT_EQ(unprivileged([&] { return sequential_walk_answer(root); }), expected);
  for (const std::size_t threads : kThreadCounts) {
    EXPECT_EQ(unprivileged([&] { return walk_answer(root, threads); }), expected) << threads << " threads";
  }

  // Of two, the one first in walk order, every run.
  fs::permissions(root / "pkg-11" / "src" / "mod0", fs::perms::none);
  const std::string first = "Permission denied: " + (root / "pkg-11" / "src" / "mod0").string();
  for (const std::size_t threads : kThreadCounts) {
    const std::string answers = unprivileged([&] {
      std::string all;
      for (int run = 0; run < 10; ++run) all += walk_answer(root, threads) + "\n";
      return all;
    });
    std::string expected_answers;
    for (int run = 0; run < 10; ++run) expected_answers += first + "\n";
    EXPECT_EQ(answers, expected_answers) << threads << " threads";
  }
  for (const char* locked : {"pkg-3/node_modules", "pkg-7/src/mod4", "pkg-11/src/mod0"}) {
    fs::permissions(root / locked, fs::perms::owner_all);
  }
}

TEST(WalkOrder, ComparesComponentByComponentAsBytes) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool before;
  };
  const Case cases[] = {
      {"a/b.ts", "a-b.ts", true},
      {"a-b.ts", "a/b.ts", false},
      {"a", "a/b", true},
      {"a/b", "a", false},
      {"a", "a", false},
      {"", "a", true},
      {"A", "a", true},
      {"a/z", "a/\xc3\xa9", true},  // bytes above 0x7f come after ASCII
      {"0123456789abcdef/x", "0123456789abcdef-x", true},
      {"0123456789abcdef-x", "0123456789abcdef/x", false},
      {"0123456789abcdefgh", "0123456789abcdefg", false},
  };
  for (const Case& c : cases) EXPECT_EQ(walk_order_before(c.a, c.b), c.before) << c.a << " | " << c.b;
}

}  // namespace
}  // namespace quorvex::workspace::parallel_walk_test
