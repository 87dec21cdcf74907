// Toolchain detection against real project folders and a search path of stand-in binaries built here.

#include "terminal/toolchain_detection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "system/program_launch.h"
#include "testing/temp_dir.h"

namespace quorvex::terminal {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A stand-in binary: a shell script that runs `body` when asked for its version.
fs::path write_binary(const fs::path& folder, const std::string& name, const std::string& body) {
  const fs::path path = folder / name;
  write_file(path, "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), 0755);
  return path;
}

// Probes on this search path, run straight (the app's own runner jails them; that is tested where it is
// wired).
ToolchainProbes probes(std::string search_path, std::chrono::milliseconds time_limit = kToolchainProbeTimeLimit,
                       std::vector<fs::path> agent_writable = {}) {
  ToolchainProbes probes;
  probes.search_path = std::move(search_path);
  probes.agent_writable = std::move(agent_writable);
  probes.time_limit = time_limit;
  probes.run = [](const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
    return system::run_captured({}, argv.front(), std::vector<std::string>(argv.begin() + 1, argv.end()), limit);
  };
  return probes;
}

class ToolchainDetection : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::canonical(dir_.path());
    project_ = base_ / "project";
    fs::create_directories(project_);
  }

  // A folder holding one stand-in binary; returns the folder.
  fs::path bin(const std::string& folder, const std::string& name, const std::string& body) {
    write_binary(base_ / folder, name, body);
    return base_ / folder;
  }

  testing::TempDir dir_;
  fs::path base_;
  fs::path project_;
};

TEST_F(ToolchainDetection, ParsesMajorMinor) {
  struct Case {
    const char* text;
    std::optional<MajorMinor> parsed;
  };
  const std::vector<Case> cases = {
      {"20.11.0", MajorMinor{20, 11}},
      {"3", MajorMinor{3, 0}},
      {"+3.+8", MajorMinor{3, 8}},
      {"1.75.0-nightly", MajorMinor{1, 75}},
      {"4294967295.1", MajorMinor{4294967295u, 1}},
      {"4294967296.1", std::nullopt},
      {"", std::nullopt},
      {".5", std::nullopt},
      {"3.", std::nullopt},
      {"3..1", std::nullopt},
      {"-3.1", std::nullopt},
      {"3.x", std::nullopt},
      {"+", std::nullopt},
      {" 3.1", std::nullopt},
      {"v20.1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_major_minor(c.text), c.parsed) << c.text;
}

TEST_F(ToolchainDetection, PicksThePackageManagerByLockFile) {
  EXPECT_EQ(detect_package_manager(project_), "npm");
  write_file(project_ / "yarn.lock", "");
  EXPECT_EQ(detect_package_manager(project_), "yarn");
  write_file(project_ / "bun.lockb", "");
  EXPECT_EQ(detect_package_manager(project_), "bun");
  write_file(project_ / "pnpm-lock.yaml", "");
  EXPECT_EQ(detect_package_manager(project_), "pnpm");
}

TEST_F(ToolchainDetection, ProbesReadTheFirstVersionLine) {
  struct Case {
    const char* name;
    const char* body;
    const char* version;
    std::optional<MajorMinor> parsed;
  };
  const std::vector<Case> cases = {
      {"node", "echo v20.11.0", "20.11.0", MajorMinor{20, 11}},
      {"rustc", "echo 'rustc 1.75.0 (82e1608df 2023-12-21)'", "1.75.0", MajorMinor{1, 75}},
      {"python", "echo 'Python 3.12.1' >&2", "3.12.1", MajorMinor{3, 12}},
      {"python3", "printf '  \\n' ; echo 'Python 3.9.0' >&2", "3.9.0", MajorMinor{3, 9}},
      {"tool", "printf 'vv1.2\\r\\nsecond line\\n'; exit 3", "1.2", MajorMinor{1, 2}},
      {"odd", "echo 'release candidate'", "release candidate", std::nullopt},
  };
  for (const Case& c : cases) {
    const fs::path folder = bin(std::string("bin-") + c.name, c.name, c.body);
    const auto probe = probe_toolchain_binary(c.name, probes("/nowhere::" + folder.string()));
    ASSERT_TRUE(probe) << c.name;
    EXPECT_EQ(*probe, (ToolchainProbe{c.name, c.version, (folder / c.name).string(), c.parsed})) << c.name;
  }
  const fs::path silent = bin("bin-silent", "node", "exit 0");
  EXPECT_FALSE(probe_toolchain_binary("node", probes(silent.string())));
  EXPECT_FALSE(probe_toolchain_binary("node", probes("/nowhere")));
  EXPECT_FALSE(probe_toolchain_binary("node", probes("")));
}

TEST_F(ToolchainDetection, SkipsRelativeSearchPathEntries) {
  // A node the workspace holds, reachable only through a relative entry, is never run.
  const fs::path marker = base_ / "ran";
  const fs::path workspace_bin =
      bin("workspace-bin", "node", "touch '" + marker.string() + "'; echo v99.0.0");
  const std::string relative = fs::relative(workspace_bin, fs::current_path()).string();
  const fs::path host_bin = bin("host-bin", "node", "echo v20.1.0");

  const auto probe = probe_toolchain_binary("node", probes(relative + ":" + host_bin.string()));
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->path, (host_bin / "node").string());
  EXPECT_FALSE(probe_toolchain_binary("node", probes(relative)));
  EXPECT_FALSE(probe_toolchain_binary("node", probes(".:" + relative)));
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ToolchainDetection, NothingInAFolderTheAgentMayWriteIsRun) {
  // A project's activated `.venv/bin` and its `node_modules/.bin` lead the search path; a host folder
  // holds a link into the project. Only the host's own binaries are run.
  const fs::path marker = base_ / "ran";
  const std::string planted = "touch '" + marker.string() + "'; echo 'Python 9.9.9'; echo v99.0.0";
  const fs::path venv = project_ / ".venv" / "bin";
  write_binary(venv, "python", planted);
  write_binary(project_ / "node_modules" / ".bin", "node", planted);
  const fs::path linked = base_ / "linked-bin";
  fs::create_directories(linked);
  fs::create_symlink(venv / "python", linked / "python3");
  const fs::path host_bin = bin("host-bin", "python3", "echo 'Python 3.11.4'");
  bin("host-bin", "node", "echo v20.1.0");
  // The project's folder, spelled through a link of its own, is the writable one.
  const fs::path project_link = base_ / "project-link";
  fs::create_directory_symlink(project_, project_link);
  const std::string search_path = (project_link / ".venv" / "bin").string() + ":" +
                                  (project_ / "node_modules" / ".bin").string() + ":" + linked.string() + ":" +
                                  host_bin.string();
  const ToolchainProbes confined = probes(search_path, kToolchainProbeTimeLimit, {project_});

  const auto python = detect_project_toolchain(project_, confined, "python");
  ASSERT_TRUE(python);
  EXPECT_EQ(python->binaries.at(0).path, (host_bin / "python3").string());
  const auto node = probe_toolchain_binary("node", confined);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->path, (host_bin / "node").string());
  EXPECT_FALSE(fs::exists(marker));

  // Without a runner nothing is probed.
  ToolchainProbes unrun = confined;
  unrun.run = nullptr;
  EXPECT_FALSE(probe_toolchain_binary("node", unrun));
  EXPECT_FALSE(detect_project_toolchain(project_, unrun, "node"));
}

TEST_F(ToolchainDetection, AProbeThatHangsIsTimedOut) {
  const fs::path hanging = bin("hang-bin", "python", "sleep 60; echo 'Python 3.0.0'");
  const fs::path fallback = bin("fallback-bin", "python3", "echo 'Python 3.11.4'");
  EXPECT_FALSE(probe_toolchain_binary("python", probes(hanging.string(), std::chrono::milliseconds(300))));
  // The hanging "python" gives nothing, so detection goes on to "python3".
  const auto record = detect_project_toolchain(
      project_, probes(hanging.string() + ":" + fallback.string(), std::chrono::milliseconds(300)), "python");
  ASSERT_TRUE(record);
  ASSERT_EQ(record->binaries.size(), 1u);
  EXPECT_EQ(record->binaries[0].name, "python3");
  EXPECT_EQ(record->binaries[0].version, "3.11.4");
}

TEST_F(ToolchainDetection, Node) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    const char* node_version;
    const char* declared;
    const char* source;
    const char* verify;
    bool in_range;
  };
  const std::vector<Case> cases = {
      {"no package.json", {}, "v20.0.0", "", "", "", true},
      {"floor above",
       {{"package.json", R"({"engines":{"node":" >=18.17 "}})"}},
       "v16.20.0",
       ">=18.17",
       "package.json",
       "npx -p typescript tsc --noEmit",
       false},
      {"floor met",
       {{"package.json", R"({"engines":{"node":">=v18.17"}})"}},
       "v18.17.0",
       ">=v18.17",
       "package.json",
       "npx -p typescript tsc --noEmit",
       true},
      {"caret",
       {{"package.json", R"({"engines":{"node":"^22"}})"}},
       "v16.0.0",
       "^22",
       "package.json",
       "npx -p typescript tsc --noEmit",
       true},
      {"blank engine",
       {{"package.json", R"({"engines":{"node":"  "}})"}},
       "v16.0.0",
       "",
       "",
       "npx -p typescript tsc --noEmit",
       true},
      {"check script with yarn",
       {{"package.json", R"({"scripts":{"typecheck":" ","check":"tsc"}})"}, {"yarn.lock", ""}},
       "v20.0.0",
       "",
       "",
       "yarn run check",
       true},
      {"pnpm wins",
       {{"package.json", R"({"scripts":{"type-check":"x","check":"y"}})"},
        {"yarn.lock", ""},
        {"pnpm-lock.yaml", ""}},
       "v20.0.0",
       "",
       "",
       "pnpm run type-check",
       true},
      {"local tsc",
       {{"package.json", R"({"scripts":{"build":"vite build"}})"}, {"node_modules/.bin/tsc", ""}},
       "v20.0.0",
       "",
       "",
       "./node_modules/.bin/tsc --noEmit",
       true},
      {"invalid package.json", {{"package.json", "{engines"}}, "v20.0.0", "", "", "", true},
  };
  for (const Case& c : cases) {
    testing::TempDir case_dir;
    const fs::path project = fs::canonical(case_dir.path());
    for (const auto& [name, text] : c.files) write_file(project / name, text);
    const fs::path folder =
        bin(std::string("node-") + c.node_version, "node", std::string("echo ") + c.node_version);
    const auto record = detect_project_toolchain(project, probes(folder.string()), "node");
    ASSERT_TRUE(record) << c.name;
    const std::string version = std::string(c.node_version).substr(1);
    EXPECT_EQ(*record,
              (ToolchainRecord{"node",
                               c.declared,
                               c.source,
                               c.verify,
                               {{"node", version, (folder / "node").string(), true, c.in_range, false}}}))
        << c.name;
  }
  EXPECT_FALSE(detect_project_toolchain(project_, probes("/nowhere"), "node"));
  EXPECT_FALSE(detect_project_toolchain(project_, probes(bin("go-bin", "go", "echo go1.22").string()), "go"));
}

TEST_F(ToolchainDetection, Rust) {
  const fs::path folder = bin("rust-bin", "rustc", "echo 'rustc 1.75.0 (82e1608df 2023-12-21)'");
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    const char* declared;
    const char* source;
  };
  const std::vector<Case> cases = {
      {"toolchain table",
       {{"rust-toolchain.toml", "[toolchain]\r\nchannel = \"1.75.0\"\r\n"}},
       "1.75.0",
       "rust-toolchain.toml"},
      {"single quotes",
       {{"rust-toolchain.toml", "[toolchain]\nchannel='nightly-2024-01-01'\n"}},
       "nightly-2024-01-01",
       "rust-toolchain.toml"},
      {"legacy file", {{"rust-toolchain.toml", "stable\n"}}, "", ""},
      {"legacy file beside Cargo.toml",
       {{"rust-toolchain.toml", "stable\n"}, {"Cargo.toml", "[package]\n"}},
       "",
       "Cargo.toml"},
      {"nothing", {}, "", ""},
  };
  for (const Case& c : cases) {
    testing::TempDir case_dir;
    const fs::path project = fs::canonical(case_dir.path());
    for (const auto& [name, text] : c.files) write_file(project / name, text);
    const auto record = detect_project_toolchain(project, probes(folder.string()), "rust");
    ASSERT_TRUE(record) << c.name;
    EXPECT_EQ(*record,
              (ToolchainRecord{"rust",
                               c.declared,
                               c.source,
                               "",
                               {{"rustc", "1.75.0", (folder / "rustc").string(), true, true, false}}}))
        << c.name;
  }
}

TEST_F(ToolchainDetection, Python) {
  const std::string classifiers =
      "[metadata]\nclassifiers =\n    Programming Language :: Python :: 3.11\n"
      "    Programming Language :: Python :: 3.8\n    Programming Language :: Python :: 3.9\n"
      "    Programming Language :: Python :: 3\n    Programming Language :: Python :: 2.7\n"
      "[options]\npython_requires = >=3.6\n";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    const char* python_version;
    const char* declared;
    const char* source;
    const char* verify;
    bool in_range;
  };
  const std::vector<Case> cases = {
      {"classifier set, outside",
       {{"setup.cfg", classifiers}},
       "3.10.2",
       "3.8\u20133.11",
       "setup.cfg",
       "",
       false},
      {"classifier set, inside",
       {{"setup.cfg", classifiers}},
       "3.9.1",
       "3.8\u20133.11",
       "setup.cfg",
       "",
       true},
      {"only old classifiers",
       {{"setup.cfg",
         "classifiers =\n  Programming Language :: Python :: 2.7\n"
         "  Programming Language :: Python :: 3 :: Only\n"}},
       "3.12.0",
       "",
       "",
       "",
       true},
      {"requirement, inside",
       {{"setup.cfg", "[options]\npython_requires = \">=3.8\"\n"}},
       "3.12.0",
       "3.8",
       "setup.cfg",
       "",
       true},
      {"requirement, outside",
       {{"setup.cfg", "[options]\npython_requires: >= 3.8\n"}},
       "3.7.9",
       "3.8",
       "setup.cfg",
       "",
       false},
      {"later requirement clears",
       {{"setup.cfg", "python_requires = >=3.8\npython_requires = ~=3.8\n"}},
       "3.7.0",
       "",
       "",
       "",
       true},
      {"pyproject floor",
       {{"pyproject.toml", "[project]\nrequires-python = \">=3.10\"\n"}},
       "3.12.0",
       ">=3.10",
       "pyproject.toml",
       "",
       true},
      {"pyproject first line decides",
       {{"pyproject.toml", "requires-python = \"~=3.10\"\nrequires-python = \">=3.10\"\n"}},
       "3.12.0",
       "",
       "",
       "",
       true},
      {"setup.cfg before pyproject",
       {{"setup.cfg", "python_requires = >=3.7\n"}, {"pyproject.toml", "requires-python = \">=3.10\"\n"}},
       "3.8.0",
       "3.7",
       "setup.cfg",
       "",
       true},
      {"tox changedir tests",
       {{"tox.ini",
         "[tox]\nenvlist = py3\n[testenv]\nchangedir = tests\ncommands =\n"
         "    python -Wa runtests.py {posargs}\n[other]\ncommands = x\n"}},
       "3.12.0",
       "",
       "",
       "/tests/runtests.py",
       true},
      {"tox at the root",
       {{"tox.ini", "[testenv]\ncommands = python runtests.py\n"}},
       "3.12.0",
       "",
       "",
       "/runtests.py",
       true},
      {"tox other section only",
       {{"tox.ini", "[testenv:docs]\ncommands = python runtests.py\n"}},
       "3.12.0",
       "",
       "",
       "",
       true},
      {"tests runner file",
       {{"tests/runtests.py", "print()\n"}},
       "3.12.0",
       "",
       "",
       "/tests/runtests.py",
       true},
  };
  for (const Case& c : cases) {
    testing::TempDir case_dir;
    const fs::path project = fs::canonical(case_dir.path());
    for (const auto& [name, text] : c.files) write_file(project / name, text);
    const fs::path folder = bin(std::string("py-") + c.python_version, "python",
                                std::string("echo 'Python ") + c.python_version + "'");
    const auto record = detect_project_toolchain(project, probes(folder.string()), "python");
    ASSERT_TRUE(record) << c.name;
    EXPECT_EQ(*record, (ToolchainRecord{"python",
                                        c.declared,
                                        c.source,
                                        c.verify,
                                        {{"python", c.python_version, (folder / "python").string(), true,
                                          c.in_range, false}}}))
        << c.name;
  }
  EXPECT_FALSE(detect_project_toolchain(project_, probes("/nowhere"), "python"));
}

TEST_F(ToolchainDetection, RecordJsonRoundTrip) {
  const ToolchainRecord record{"node",
                               ">=20",
                               "package.json",
                               "npm run check",
                               {{"node", "18.19.0", "/usr/bin/node", true, false, true}}};
  const Json json = toolchain_record_to_json(record);
  EXPECT_EQ(
      json.dump(),
      R"({"binaries":[{"default":true,"inDeclaredRange":false,"name":"node","nearest":true,)"
      R"("path":"/usr/bin/node","version":"18.19.0"}],"declared":">=20","declaredSource":"package.json",)"
      R"("language":"node","verify":"npm run check"})");
  EXPECT_EQ(toolchain_record_from_json(json), record);

  const Json loose = Json::parse(
      R"({"language":" rust ","declared":7,"binaries":[{"name":" rustc ","default":"yes"},{"name":" "},3]})");
  EXPECT_EQ(toolchain_record_from_json(loose),
            (ToolchainRecord{"rust", "", "", "", {{"rustc", "", "", false, false, false}}}));
  EXPECT_FALSE(toolchain_record_from_json(Json::parse(R"({"language":"  "})")));
  EXPECT_FALSE(toolchain_record_from_json(Json::parse("[]")));
}

}  // namespace
}  // namespace quorvex::terminal
