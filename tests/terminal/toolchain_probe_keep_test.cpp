// A toolchain's version probe answered from the keep while the program it ran stands as it stood, on real
// folders of stand-in binaries: a program replaced, another search path, a folder made writable since, other
// jail settings and a program changed too recently to tell apart all run the probe again, and a version
// manager's shim or proxy runs it every time.

#include "terminal/toolchain_probe_keep.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "system/program_launch.h"
#include "terminal/toolchain_detection.h"
#include "testing/temp_dir.h"

namespace quorvex::terminal {
namespace {

namespace fs = std::filesystem;

// A clock three seconds ahead: every file written by the test counts as settled.
ToolchainProbeKeep::Clock settled_clock() {
  return [] { return std::chrono::system_clock::now() + std::chrono::seconds(3); };
}

class ToolchainProbeKeepTest : public ::testing::Test {
 protected:
  void SetUp() override { base_ = fs::canonical(dir_.path()); }

  // A compiled stand-in that prints `version` when asked; copied anew (another inode) at each call.
  fs::path binary(const std::string& folder, const std::string& name, std::string version) {
    const fs::path path = base_ / folder / name;
    fs::create_directories(path.parent_path());
    std::erase(version, '\'');
    std::ofstream(path.string() + ".version", std::ios::binary | std::ios::trunc) << version << "\n";
    const fs::path next = path.string() + ".next";
    fs::copy_file(QUORVEX_TEST_VERSION_STUB, next, fs::copy_options::overwrite_existing);
    fs::rename(next, path);
    return base_ / folder;
  }

  // A script at `folder/name` that prints what `side` holds, as a version manager's shim answers from a
  // file of its own.
  fs::path shim(const std::string& folder, const std::string& name, const fs::path& side) {
    const fs::path path = base_ / folder / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "#!/bin/sh\ncat '" << side.string() << "'\n";
    ::chmod(path.c_str(), 0755);
    return base_ / folder;
  }

  // Probes run straight by a runner that counts its runs, answered from `keep`.
  ToolchainProbes probes(const std::string& search_path, std::vector<fs::path> agent_writable = {}) {
    ToolchainProbes probes;
    probes.search_path = search_path;
    probes.agent_writable = std::move(agent_writable);
    probes.keep = keep_;
    probes.run = [runs = runs_](const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
      ++*runs;
      return system::run_captured({}, argv.front(), std::vector<std::string>(argv.begin() + 1, argv.end()), limit);
    };
    return probes;
  }

  std::string version_of(const ToolchainProbes& probes, const std::string& name = "node") {
    const std::optional<ToolchainProbe> probe = probe_toolchain_binary(name, probes);
    return probe ? probe->version + " " + probe->path : "none";
  }

  testing::TempDir dir_;
  fs::path base_;
  std::shared_ptr<ToolchainProbeKeep> keep_ = std::make_shared<ToolchainProbeKeep>(settled_clock());
  std::shared_ptr<std::atomic<int>> runs_ = std::make_shared<std::atomic<int>>(0);
};

TEST_F(ToolchainProbeKeepTest, AProgramThatStandsIsProbedOnceAndOneReplacedAgain) {
  const fs::path host = binary("host-bin", "node", "v20.1.0");
  const ToolchainProbes node = probes(host.string());
  for (int edit = 0; edit < 5; ++edit) EXPECT_EQ(version_of(node), "20.1.0 " + (host / "node").string()) << edit;
  EXPECT_EQ(*runs_, 1);

  // Another version put in its place (a new file at the same path), then written over in place.
  binary("host-bin", "node", "v22.3.0");
  EXPECT_EQ(version_of(node), "22.3.0 " + (host / "node").string());
  EXPECT_EQ(version_of(node), "22.3.0 " + (host / "node").string());
  EXPECT_EQ(*runs_, 2);
  {
    std::ofstream(host / "node.version", std::ios::binary | std::ios::trunc) << "v22.4.0\n";
    std::ifstream stub(QUORVEX_TEST_VERSION_STUB, std::ios::binary);
    std::ofstream(host / "node", std::ios::binary | std::ios::trunc) << stub.rdbuf();
  }
  EXPECT_EQ(version_of(node), "22.4.0 " + (host / "node").string());
  EXPECT_EQ(*runs_, 3);

  // Gone: nothing is found, nothing is run, and a program back there is probed anew.
  fs::remove(host / "node");
  EXPECT_EQ(version_of(node), "none");
  EXPECT_EQ(*runs_, 3);
  binary("host-bin", "node", "v18.0.0");
  EXPECT_EQ(version_of(node), "18.0.0 " + (host / "node").string());
  EXPECT_EQ(*runs_, 4);
}

TEST_F(ToolchainProbeKeepTest, ALinkRetargetedIsProbedAgain) {
  const fs::path one = binary("one", "node", "v20.0.0");
  const fs::path two = binary("two", "node", "v21.0.0");
  const fs::path linked = base_ / "linked";
  fs::create_directories(linked);
  fs::create_symlink(one / "node", linked / "node");
  const ToolchainProbes node = probes(linked.string());
  EXPECT_EQ(version_of(node), "20.0.0 " + (linked / "node").string());
  EXPECT_EQ(version_of(node), "20.0.0 " + (linked / "node").string());
  EXPECT_EQ(*runs_, 1);
  fs::remove(linked / "node");
  fs::create_symlink(two / "node", linked / "node");
  EXPECT_EQ(version_of(node), "21.0.0 " + (linked / "node").string());
  EXPECT_EQ(*runs_, 2);
}

TEST_F(ToolchainProbeKeepTest, EachSearchPathWritableSetAndJailHasItsOwnAnswer) {
  const fs::path host = binary("host-bin", "python3", "'Python 3.11.4'");
  const fs::path other = binary("other-bin", "python3", "'Python 3.12.0'");
  struct Case {
    const char* name;
    ToolchainProbes probes;
    std::string answer;
  };
  ToolchainProbes jailed_one = probes(host.string());
  jailed_one.settings.files.read_only = {base_ / "chat-one"};
  ToolchainProbes jailed_two = probes(host.string());
  jailed_two.settings.files.read_only = {base_ / "chat-two"};
  ToolchainProbes landlocked = probes(host.string());
  landlocked.settings.jail.mechanism = platform::JailMechanism::landlock;
  const std::vector<Case> cases = {
      {"host", probes(host.string()), "3.11.4 " + (host / "python3").string()},
      {"other first", probes(other.string() + ":" + host.string()), "3.12.0 " + (other / "python3").string()},
      {"other written", probes(other.string() + ":" + host.string(), {other}), "3.11.4 " + (host / "python3").string()},
      {"chat one", jailed_one, "3.11.4 " + (host / "python3").string()},
      {"chat two", jailed_two, "3.11.4 " + (host / "python3").string()},
      {"landlock", landlocked, "3.11.4 " + (host / "python3").string()},
  };
  // Each question is probed once, however they interleave.
  for (int round = 0; round < 3; ++round) {
    for (const Case& c : cases) EXPECT_EQ(version_of(c.probes, "python3"), c.answer) << c.name << " " << round;
  }
  EXPECT_EQ(*runs_, int(cases.size()));
}

TEST_F(ToolchainProbeKeepTest, AProgramInAFolderBoundWritableSinceIsNotUsed) {
  // The chat's folder leads the search path and holds a node when first probed, before it is bound.
  const fs::path host = binary("host-bin", "node", "v20.1.0");
  const fs::path project = base_ / "project";
  const fs::path project_bin = binary("project/bin", "node", "v99.0.0");
  const std::string search_path = project_bin.string() + ":" + host.string();
  EXPECT_EQ(version_of(probes(search_path)), "99.0.0 " + (project_bin / "node").string());

  // Bound writable now: its node is never run again, the host's is probed.
  const int before = *runs_;
  fs::create_directories(base_ / "later");
  const ToolchainProbes bound = probes(search_path, {project});
  EXPECT_EQ(version_of(bound), "20.1.0 " + (host / "node").string());
  EXPECT_EQ(version_of(bound), "20.1.0 " + (host / "node").string());
  EXPECT_EQ(*runs_, before + 1);

  // A node put into a folder bound after the first probe, ahead of the host's on the path, is passed over.
  const fs::path later_bin = base_ / "later" / "bin";
  const std::string later_path = later_bin.string() + ":" + host.string();
  EXPECT_EQ(version_of(probes(later_path, {project})), "20.1.0 " + (host / "node").string());
  binary("later/bin", "node", "v98.0.0");
  EXPECT_EQ(version_of(probes(later_path, {project, base_ / "later"})), "20.1.0 " + (host / "node").string());
  EXPECT_EQ(*runs_, before + 3);
}

TEST_F(ToolchainProbeKeepTest, AProgramChangedTooRecentlyIsProbedEveryTime) {
  keep_ = std::make_shared<ToolchainProbeKeep>();  // the system's clock: the file was written just now
  const fs::path host = binary("host-bin", "node", "v20.1.0");
  const ToolchainProbes node = probes(host.string());
  for (int edit = 0; edit < 3; ++edit) EXPECT_EQ(version_of(node), "20.1.0 " + (host / "node").string());
  EXPECT_EQ(*runs_, 3);
}

TEST_F(ToolchainProbeKeepTest, AVersionManagersShimOrProxyIsProbedEveryTime) {
  // What each answers follows a file the program's stamp does not see, as a version manager's choice does.
  const fs::path side = base_ / "chosen-version";
  const fs::path proxy_bin = base_ / "proxy-bin";
  binary("proxy-bin", "rustup", "unused");
  fs::create_symlink(proxy_bin / "rustup", proxy_bin / "rustc");
  const fs::path linked_bin = base_ / "linked-bin";
  binary("linked-bin", "toolbox", "unused");
  fs::create_hard_link(linked_bin / "toolbox", linked_bin / "node");
  struct Case {
    const char* what;
    std::string name;
    fs::path folder;
    fs::path version_file;
  };
  const std::vector<Case> cases = {
      {"a script", "python3", shim("shim-bin", "python3", side), side},
      {"a proxy under another name", "rustc", proxy_bin, proxy_bin / "rustup.version"},
      {"one program under two names", "node", linked_bin, linked_bin / "node.version"},
  };
  for (const Case& c : cases) {
    const ToolchainProbes probes_here = probes(c.folder.string());
    const int before = *runs_;
    for (const char* version : {"1.1.0", "1.2.0", "1.3.0"}) {
      std::ofstream(c.version_file, std::ios::binary | std::ios::trunc) << version << "\n";
      EXPECT_EQ(version_of(probes_here, c.name), std::string(version) + " " + (c.folder / c.name).string()) << c.what;
    }
    EXPECT_EQ(*runs_, before + 3) << c.what;
  }

  // One program under two names that both hold the name it is found by (`node` beside `nodejs`) runs as
  // itself: its answer is kept.
  const fs::path both = binary("both-bin", "nodejs", "v20.0.0");
  fs::create_hard_link(both / "nodejs", both / "node");
  std::ofstream(both / "node.version", std::ios::binary | std::ios::trunc) << "v20.0.0\n";
  const int before = *runs_;
  EXPECT_EQ(version_of(probes(both.string())), "20.0.0 " + (both / "node").string());
  std::ofstream(both / "node.version", std::ios::binary | std::ios::trunc) << "v20.9.0\n";
  EXPECT_EQ(version_of(probes(both.string())), "20.0.0 " + (both / "node").string());
  EXPECT_EQ(*runs_, before + 1);
}

TEST_F(ToolchainProbeKeepTest, AFailedProbeIsNotKept) {
  const fs::path host = base_ / "host-bin";
  fs::create_directories(host);
  std::ofstream(host / "node", std::ios::binary) << "#!/bin/sh\nexit 0\n";
  ::chmod((host / "node").c_str(), 0755);
  const ToolchainProbes node = probes(host.string());
  EXPECT_EQ(version_of(node), "none");
  EXPECT_EQ(version_of(node), "none");
  EXPECT_EQ(*runs_, 2);
}

}  // namespace
}  // namespace quorvex::terminal
