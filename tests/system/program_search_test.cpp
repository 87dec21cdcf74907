// Where the app looks for a program it runs on an agent's behalf, on real folders and links: never in a
// folder the agent may write, however the path or the folder is spelled; and the place of a program kept
// while its file stands, looked up again when it is replaced, when the search path changes or when a folder
// is made writable.

#include "system/program_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "system/program_place_keep.h"
#include "system/program_stamp.h"
#include "testing/temp_dir.h"

namespace quorvex::system {
namespace {

namespace fs = std::filesystem;

ProgramPlaceKeep::Clock settled_clock() {
  return [] { return std::chrono::system_clock::now() + std::chrono::seconds(3); };
}

class ProgramSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::canonical(dir_.path());
    project_ = base_ / "project";
    fs::create_directories(project_ / "bin");
    fs::create_directories(base_ / "host-bin");
    fs::create_directory_symlink(project_, base_ / "project-link");
    fs::create_directory_symlink(project_ / "bin", base_ / "host-link");
  }

  fs::path program(const fs::path& folder, const std::string& name) {
    fs::create_directories(folder);
    const fs::path next = folder / (name + ".next");
    std::ofstream(next) << "#!/bin/sh\necho " << name << "\n";
    ::chmod(next.c_str(), 0755);
    fs::rename(next, folder / name);
    return folder / name;
  }

  testing::TempDir dir_;
  fs::path base_;
  fs::path project_;
};

TEST_F(ProgramSearch, NothingAtOrBeneathAWritableFolderInAnySpelling) {
  struct Case {
    std::string path;
    std::vector<fs::path> writable;
    bool held;
  };
  const std::vector<Case> cases = {
      {(project_ / "bin").string(), {project_}, true},
      {project_.string(), {project_}, true},
      {(project_ / "bin" / ".." / "bin").string(), {project_}, true},
      {(base_ / "project-link" / "bin").string(), {project_}, true},
      {(project_ / "bin").string(), {base_ / "project-link"}, true},
      {(project_ / "bin").string(), {base_ / "project-link/"}, true},
      {(base_ / "host-link").string(), {project_}, true},
      {(base_ / "host-bin").string(), {project_}, false},
      {(base_ / "project-other").string(), {project_}, false},
      {(base_ / "host-bin").string(), {}, false},
      {(base_ / "host-bin").string(), {"relative", ""}, false},
      {"", {project_}, false},
      {(project_ / "missing" / "bin").string(), {project_}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lies_within_any(c.path, c.writable), c.held) << c.path;
    EXPECT_EQ(WritableFolders(c.writable).hold(c.path), c.held) << c.path;
  }
}

TEST_F(ProgramSearch, TheSearchPathKeepsItsAbsoluteEntriesOutsideOnceEach) {
  const std::string host = (base_ / "host-bin").string();
  const std::string inside = (project_ / "bin").string();
  const std::string linked = (base_ / "host-link").string();
  const std::string path = "relative:" + inside + "::" + host + ":" + linked + ":" + host + ":" + inside + ":/usr/bin";
  EXPECT_EQ(search_path_outside(path, {project_}), host + ":/usr/bin");
  EXPECT_EQ(search_path_outside(path, WritableFolders({project_})), host + ":/usr/bin");
  EXPECT_EQ(search_path_outside(path, {}), inside + ":" + host + ":" + linked + ":/usr/bin");
  EXPECT_EQ(search_path_outside("", {project_}), "");
}

TEST_F(ProgramSearch, AProgramIsFoundOnlyOutside) {
  program(project_ / "bin", "tool");
  const fs::path host_tool = program(base_ / "host-bin", "tool");
  const fs::path linked = base_ / "linked-bin";
  fs::create_directories(linked);
  fs::create_symlink(project_ / "bin" / "tool", linked / "tool");
  const std::string path = (base_ / "host-link").string() + ":" + linked.string() + ":" + (base_ / "host-bin").string();
  EXPECT_EQ(find_program_outside("tool", path, {project_}), host_tool);
  EXPECT_EQ(find_program_outside("tool", path, {}), base_ / "host-link" / "tool");
  EXPECT_EQ(find_program_outside((project_ / "bin" / "tool").string(), path, {project_}), std::nullopt);
  EXPECT_EQ(find_program_outside(host_tool.string(), "", {project_}), host_tool);
  EXPECT_EQ(find_program_outside("missing", path, {project_}), std::nullopt);
}

TEST_F(ProgramSearch, AStampTellsAReplacedOrRetargetedProgramApart) {
  const auto later = std::chrono::system_clock::now() + std::chrono::seconds(3);
  const fs::path one = program(base_ / "one", "tool");
  const fs::path two = program(base_ / "two", "tool");
  const fs::path link = base_ / "tool-link";
  fs::create_symlink(one, link);
  const ProgramStamp first = program_stamp(link, later);
  EXPECT_TRUE(first.settled);
  EXPECT_FALSE(program_stamp(link).settled);  // written just now
  EXPECT_EQ(program_stamp(link, later), first);
  fs::remove(link);
  fs::create_symlink(two, link);
  EXPECT_NE(program_stamp(link, later), first);
  const ProgramStamp plain = program_stamp(one, later);
  program(base_ / "one", "tool");
  EXPECT_NE(program_stamp(one, later), plain);
  fs::remove(two);
  EXPECT_FALSE(program_stamp(link, later).settled);  // a link to nothing
  EXPECT_EQ(program_stamp(base_ / "nothing", later), ProgramStamp{});
}

TEST_F(ProgramSearch, AKeptPlaceHoldsWhileTheProgramStandsAndTheFoldersAreTheSame) {
  ProgramPlaceKeep keep(settled_clock());
  const fs::path ahead = base_ / "ahead";
  const fs::path host_tool = program(base_ / "host-bin", "tool");
  const std::string path = ahead.string() + ":" + (base_ / "host-bin").string();
  EXPECT_EQ(keep.find("tool", path, {project_}), host_tool);

  // While it stands, the place is kept (a program put ahead of it since is not looked for).
  program(ahead, "tool");
  EXPECT_EQ(keep.find("tool", path, {project_}), host_tool);
  // Replaced: looked up again.
  program(base_ / "host-bin", "tool");
  EXPECT_EQ(keep.find("tool", path, {project_}), ahead / "tool");
  // The folder ahead made writable: never answered from there.
  EXPECT_EQ(keep.find("tool", path, {project_, ahead}), host_tool);
  EXPECT_EQ(keep.find("tool", path, {project_, ahead}), host_tool);
  // Another search path, another name.
  EXPECT_EQ(keep.find("tool", (base_ / "host-bin").string(), {project_}), host_tool);
  EXPECT_EQ(keep.find("other", path, {project_}), std::nullopt);
  // Gone.
  fs::remove(host_tool);
  EXPECT_EQ(keep.find("tool", path, {project_, ahead}), std::nullopt);
}

}  // namespace
}  // namespace quorvex::system
