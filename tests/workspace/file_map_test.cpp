// Snapshots of a folder's text files, the disk pulse against a baseline and the change lines.

#include "workspace/file_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testing/temp_dir.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;

class FileMapTest : public ::testing::Test {
 protected:
  void put(const std::string& relative, const std::string& bytes) {
    const fs::path file = root() / relative;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  }
  fs::path root() const { return dir_.path() / "project"; }
  std::string root_text() const { return root().string(); }
  FileMap scan() { return scan_workspace_file_map(" " + root_text() + " "); }

  quorvex::testing::TempDir dir_;
};

TEST_F(FileMapTest, WhatASnapshotHolds) {
  put("src/main.ts", "main");
  put("empty.txt", "");
  put("exact.txt", std::string(kFileMapMaxFileBytes, 'a'));
  put("over.txt", std::string(kFileMapMaxFileBytes + 1, 'a'));
  put("nul.txt", std::string("a\0b", 3));
  put("latin1.txt", "caf\xe9");
  put("node_modules/pkg/index.js", "ignored");
  put(".gitignore", "*.log\n");
  put("debug.log", "ignored");
  put("a/.gitignore", "secret*\n");
  put("a/b/inner.txt", "kept");
  put("a/b/secret_b.txt", "ignored below a");
  put("a/secret_a.txt", "ignored in a");
  put("a/z.txt", "kept");
  put("c/secret_c.txt", "kept outside a");
  fs::create_symlink(root() / "src", root() / "linked_dir");
  fs::create_symlink(root() / "src" / "main.ts", root() / "linked.ts");

  const FileMap map = scan();
  std::vector<std::string> keys;
  for (const auto& [key, text] : map) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"/.gitignore", "/a/.gitignore", "/a/b/inner.txt", "/a/z.txt",
                                            "/c/secret_c.txt", "/empty.txt", "/exact.txt", "/src/main.ts"}));
  EXPECT_EQ(map.at("/empty.txt"), "");
  EXPECT_EQ(map.at("/src/main.ts"), "main");

  for (const std::string& root : {std::string("  "), (dir_.path() / "missing").string(), root_text() + "/empty.txt"}) {
    EXPECT_TRUE(scan_workspace_file_map(root).empty()) << root;
  }
}

TEST_F(FileMapTest, DiskPulse) {
  put("same.txt", "same");
  put("edited.txt", "one\ntwo\n");
  put("gone.txt", "gone");
  const FileMap baseline = scan();
  EXPECT_FALSE(measure_disk_pulse(root_text(), baseline).has_activity) << "an unchanged folder";

  put("edited.txt", "one\nTWO\n");
  fs::remove(root() / "gone.txt");
  put("new.txt", "x");
  put("new_empty.txt", "");
  const records::stored::DiskPulse pulse = measure_disk_pulse(root_text(), baseline);
  EXPECT_EQ(pulse.created, 2u);
  EXPECT_EQ(pulse.edited, 1u);
  EXPECT_EQ(pulse.deleted, 1u);
  EXPECT_EQ(pulse.files, 4u);
  // edited: 1 and 1; new.txt against the empty text: 1 and 1; gone.txt: 1 and 1; an empty new file: nothing.
  EXPECT_EQ(pulse.added_lines, 3u);
  EXPECT_EQ(pulse.removed_lines, 3u);
  EXPECT_TRUE(pulse.has_activity);

  const records::stored::DiskPulse missing = measure_disk_pulse("  ", baseline);
  EXPECT_EQ(missing.deleted, 3u);
  EXPECT_EQ(missing.created + missing.edited, 0u);
}

// A keep of the last scan's reads answers a file whose status stands; every change on disk between two
// scans (the same size written at once, after the clock moved, with the old modification time put back,
// a file renamed over it, one removed, made or grown) is read anew, and the scans give the maps a scan
// without a keep gives, one after another.
TEST_F(FileMapTest, AKeptScanReadsAgainWhatChangedOnDisk) {
  put("a.txt", "alpha\n");
  put("b.txt", "bravo\n");
  put("src/c.ts", "charlie\n");
  put("gone.txt", "gone\n");
  FileTextKeep keep;
  const auto both = [&](const std::string& step) {
    const FileMap kept = scan_workspace_file_map(root_text(), &keep);
    EXPECT_EQ(kept, scan()) << step;
    return kept;
  };
  both("first");
  EXPECT_EQ(both("nothing changed").at("/a.txt"), "alpha\n");

  struct Change {
    const char* step;
    std::function<void()> make;
    const char* file;
    const char* text;  // what the next scan holds for the file; none when it is gone
  };
  const auto restore_modified = [this](const std::string& relative, const fs::file_time_type& time) {
    fs::last_write_time(root() / relative, time);
  };
  const std::vector<Change> changes = {
      {"the same size at once", [&] { put("a.txt", "ALPHA\n"); }, "/a.txt", "ALPHA\n"},
      {"the same size after the clock moved",
       [&] {
         std::this_thread::sleep_for(std::chrono::milliseconds(30));
         put("b.txt", "BRAVO\n");
       },
       "/b.txt", "BRAVO\n"},
      {"the old modification time put back",
       [&] {
         std::this_thread::sleep_for(std::chrono::milliseconds(30));
         const fs::file_time_type before = fs::last_write_time(root() / "src/c.ts");
         put("src/c.ts", "CHARLIE\n");
         restore_modified("src/c.ts", before);
       },
       "/src/c.ts", "CHARLIE\n"},
      {"renamed over",
       [&] {
         put("incoming.txt", "alpha\n");
         fs::rename(root() / "incoming.txt", root() / "a.txt");
       },
       "/a.txt", "alpha\n"},
      {"removed", [&] { fs::remove(root() / "gone.txt"); }, "/gone.txt", nullptr},
      {"made", [&] { put("new.txt", "new\n"); }, "/new.txt", "new\n"},
      {"grown", [&] { put("b.txt", "BRAVO\nmore\n"); }, "/b.txt", "BRAVO\nmore\n"},
      {"made not UTF-8", [&] { put("b.txt", "caf\xe9\n"); }, "/b.txt", nullptr},
  };
  for (const Change& change : changes) {
    change.make();
    const FileMap map = both(change.step);
    if (change.text) {
      ASSERT_TRUE(map.contains(change.file)) << change.step;
      EXPECT_EQ(map.at(change.file), change.text) << change.step;
    } else {
      EXPECT_FALSE(map.contains(change.file)) << change.step;
    }
    EXPECT_EQ(both(std::string(change.step) + ", then nothing"), map) << change.step;
  }

  // The pulse against a baseline with a keep is the pulse without one.
  const FileMap baseline = scan();
  put("a.txt", "one\ntwo\n");
  const records::stored::DiskPulse kept = measure_disk_pulse(root_text(), baseline, &keep);
  const records::stored::DiskPulse whole = measure_disk_pulse(root_text(), baseline);
  EXPECT_EQ(kept.edited, 1u);
  EXPECT_EQ(kept.edited, whole.edited);
  EXPECT_EQ(kept.added_lines, whole.added_lines);
  EXPECT_EQ(kept.removed_lines, whole.removed_lines);
}

TEST_F(FileMapTest, ChangeLines) {
  struct Case {
    int created;
    int edited;
    std::size_t limit;
    std::string expected;
  };
  auto paths = [](const char* prefix, int from, int to) {
    std::string lines;
    for (int i = from; i < to; ++i) lines += std::string("\n- /") + prefix + (i < 10 ? "0" : "") + std::to_string(i);
    return lines;
  };
  for (const Case& c : {
           Case{0, 0, 30, std::string(kNothingChangedOnDisk)},
           Case{40, 0, 30, "Created (40)" + paths("c", 0, 30) + "\n(10 more paths not listed)"},
           Case{25, 10, 30, "Created (25)" + paths("c", 0, 25) + "\nEdited (10)" + paths("e", 0, 5) +
                                 "\n(5 more paths not listed)"},
           Case{2, 1, 0, "(3 more paths not listed)"},
           Case{2, 0, 30, "Created (2)" + paths("c", 0, 2)},
       }) {
    quorvex::testing::TempDir dir;
    const fs::path folder = dir.path();
    FileMap baseline;
    for (int i = 0; i < c.edited; ++i) {
      const std::string name = std::string("e") + (i < 10 ? "0" : "") + std::to_string(i);
      std::ofstream(folder / name) << "new";
      baseline["/" + name] = "old";
    }
    for (int i = 0; i < c.created; ++i) {
      std::ofstream(folder / (std::string("c") + (i < 10 ? "0" : "") + std::to_string(i))) << "x";
    }
    std::ofstream(folder / "audit_RoduzazedHandback.md") << "excluded";
    baseline["/gone_RoduzazedHandback.md"] = "excluded";
    EXPECT_EQ(render_file_change_lines(folder.string(), baseline, " _RoduzazedHandback ", c.limit), c.expected)
        << c.created << " created, " << c.edited << " edited, limit " << c.limit;
  }

  put("kept.txt", "a");
  put("edited.txt", "b");
  FileMap baseline = scan();
  baseline["/edited.txt"] = "before";
  baseline["/deleted.txt"] = "d";
  put("created.txt", "c");
  EXPECT_EQ(render_file_change_lines(root_text(), baseline, "", 30),
            "Created (1)\n- /created.txt\nEdited (1)\n- /edited.txt\nDeleted (1)\n- /deleted.txt");
}

}  // namespace
}  // namespace quorvex::workspace
