#include "system/editors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace quorvex::system {
namespace {

namespace fs = std::filesystem;

TEST(Editors, CandidatesInOrderOfPreference) {
  const auto editors = detect_installed_editors();
  std::vector<std::string> ids;
  for (const auto& editor : editors) ids.push_back(editor.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"cursor", "code", "code-insiders", "zed", "windsurf", "sublime"}));
  EXPECT_EQ(OrderedJson(editors[2]).dump(),
            R"({"id":"code-insiders","label":"VS Code Insiders","appName":"Visual Studio Code - Insiders"})");

  std::vector<EditorCandidate> twins = {{"x", "first", "A"}, {"x", "second", "B"}};
  EXPECT_EQ(editor_by_id(twins, "x")->label, "first");
  EXPECT_FALSE(editor_by_id(editors, "Code"));

  std::vector<std::string> looked_up;
  auto found = first_editor_on_path(editors, [&](std::string_view id) {
    looked_up.emplace_back(id);
    return id == "code" || id == "zed";
  });
  EXPECT_EQ(found->id, "code");
  EXPECT_EQ(looked_up, (std::vector<std::string>{"cursor", "code"}));  // stops at the first found
  EXPECT_FALSE(first_editor_on_path(editors, [](std::string_view) { return false; }));
}

TEST(Editors, OpenChoosesChecksThenStarts) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "a.txt";
  std::ofstream(file) << "x";
  std::set<std::string> installed = {"code", "zed"};
  auto exists = [&](std::string_view id) { return installed.count(std::string(id)) != 0; };
  std::vector<LaunchRequest> started;
  ProgramLauncher launch = [&](const LaunchRequest& request) -> Status {
    started.push_back(request);
    return {};
  };

  auto by_default = open_path_in_editor(file.string(), std::string(""), exists, launch);
  ASSERT_TRUE(by_default.ok()) << by_default.error();
  EXPECT_EQ(by_default->id, "code");
  auto chosen = open_path_in_editor(" " + file.string(), std::string("zed"), exists, launch);
  ASSERT_TRUE(chosen.ok());
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0], (LaunchRequest{"code", {file.string()}, std::nullopt}));
  EXPECT_EQ(started[1].program, "zed");

  struct Case {
    std::string path;
    std::optional<std::string> editor;
    std::string error;
  } cases[] = {
      {file.string(), std::string("Code"), "Unknown editor: Code"},
      {"/no/such", std::string("cursor"), "Path not found: /no/such"},  // the path before the look-up
      {file.string(), std::string("cursor"), "Cursor is not available on PATH."},
      {"", std::nullopt, "Path is empty."},
  };
  for (const Case& c : cases) {
    auto opened = open_path_in_editor(c.path, c.editor, exists, launch);
    ASSERT_FALSE(opened.ok()) << c.error;
    EXPECT_EQ(opened.error(), c.error);
  }
  installed.clear();
  EXPECT_EQ(open_path_in_editor(file.string(), std::nullopt, exists, launch).error(),
            "No supported IDE was found on this machine.");
  ProgramLauncher failing = [](const LaunchRequest&) -> Status { return Err("Permission denied"); };
  installed = {"zed"};
  EXPECT_EQ(open_path_in_editor(file.string(), std::nullopt, exists, failing).error(), "Permission denied");
  EXPECT_EQ(started.size(), 2u);
}

}  // namespace
}  // namespace quorvex::system
