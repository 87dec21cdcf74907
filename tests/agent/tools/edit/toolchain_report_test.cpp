// The toolchain report a mutation result gets, for the project folder its changed files lie in.

#include "agent/tools/edit/toolchain_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "lanes/chat_lane_host.h"
#include "system/program_launch.h"
#include "terminal/host_toolchain_report.h"
#include "testing/temp_data_home.h"

namespace quorvex::tools {
namespace {

namespace fs = std::filesystem;

void write_binary(const fs::path& path, const std::string& version_line) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\necho '" << version_line << "'\n";
  ::chmod(path.c_str(), 0755);
}

class ToolchainReport : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::canonical(dir_.path());
    main_ = base_ / "main";
    ref_ = base_ / "ref";
    fs::create_directories(main_);
    fs::create_directories(ref_);
    std::ofstream(main_ / "package.json") << R"({"engines":{"node":">=20"}})";
    write_binary(base_ / "bin" / "node", "v18.19.0");
    write_binary(base_ / "bin" / "python3", "Python 3.12.1");
    search_path_ = (base_ / "bin").string();

    lanes::ChatBinding binding;
    binding.chat_id = "thread-1";
    binding.main = {main_.string(), true};
    binding.attached = {{ref_.string(), false}};
    lanes::PersistedLanes persisted;
    persisted.bindings["thread-1"] = binding;
    host_ = std::make_unique<lanes::ChatLaneHost>(persisted, dir_.app_paths());
  }

  // The result an edit with these change entries carries: the records found replace an earlier value; with
  // none found the result is left as it was.
  Json report(const std::optional<std::string>& thread, const Json& changes, const std::string& search_path) {
    std::vector<std::string> changed_paths;
    for (const Json& change : changes) {
      if (change.is_object() && change.contains("path") && change["path"].is_string()) {
        changed_paths.push_back(change["path"].get<std::string>());
      }
    }
    Json result = {{"ok", true}, {"architectureToolchains", "stale"}};
    terminal::ToolchainProbes probes;
    probes.search_path = search_path;
    probes.run = [](const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
      return system::run_captured({}, argv.front(), std::vector<std::string>(argv.begin() + 1, argv.end()), limit);
    };
    const std::vector<terminal::ToolchainRecord> records = find_toolchains_on_path(*host_, thread, changed_paths, probes);
    if (!records.empty()) {
      Json list = Json::array();
      for (const terminal::ToolchainRecord& record : records) list.push_back(terminal::toolchain_record_to_json(record));
      result["architectureToolchains"] = std::move(list);
    }
    return result;
  }

  quorvex::testing::TempDataHome dir_;
  fs::path base_, main_, ref_;
  std::string search_path_;
  std::unique_ptr<lanes::ChatLaneHost> host_;
};

TEST_F(ToolchainReport, AddsOneRecordPerLanguageInOrder) {
  const Json changes = Json::parse(R"([{"path":" src/app.ts "},{"path":"main.py"},{"path":"src/app.tsx"}])");
  const Json result = report("thread-1", changes, search_path_);
  const auto records = terminal::read_architecture_toolchains(result);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].language, "node");
  EXPECT_EQ(records[0].declared, ">=20");
  EXPECT_FALSE(records[0].binaries.at(0).in_declared_range);
  EXPECT_EQ(records[1].language, "python");
  EXPECT_EQ(records[1].binaries.at(0).name, "python3");
}

TEST_F(ToolchainReport, TheFirstWritablePathGivesTheProjectFolder) {
  // The read-only folder gives no project folder; the second path, in the main folder, does. The
  // languages of both count.
  const Json changes =
      Json::parse("[{\"path\":\"" + (ref_ / "tool.py").string() + "\"},{\"path\":\"a.ts\"}]");
  const auto records = terminal::read_architecture_toolchains(report("thread-1", changes, search_path_));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].declared_source, "package.json");
}

TEST_F(ToolchainReport, LeavesTheResultAloneWhenNothingIsFound) {
  struct Case {
    const char* name;
    std::optional<std::string> thread;
    Json changes;
    std::string search_path;
  };
  const std::vector<Case> cases = {
      {"no thread", std::nullopt, Json::parse(R"([{"path":"a.ts"}])"), search_path_},
      {"unknown thread", std::string("thread-9"), Json::parse(R"([{"path":"a.ts"}])"), search_path_},
      {"no changes", std::string("thread-1"), Json::array(), search_path_},
      {"no language", std::string("thread-1"), Json::parse(R"([{"path":"README.md"}])"), search_path_},
      {"no usable path", std::string("thread-1"), Json::parse(R"([{"path":7},{"path":"  "},{}])"),
       search_path_},
      {"nothing on the path", std::string("thread-1"), Json::parse(R"([{"path":"a.rs"}])"), search_path_},
      {"outside the folders", std::string("thread-1"), Json::parse(R"([{"path":"../x.ts"}])"), search_path_},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(report(c.thread, c.changes, c.search_path)["architectureToolchains"], "stale") << c.name;
  }
}

}  // namespace
}  // namespace quorvex::tools
