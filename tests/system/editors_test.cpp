#include "system/editors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "system/system_open.h"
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
  fs::create_directories(dir.path() / "ws");
  const fs::path file = fs::canonical(dir.path()) / "ws" / "a.txt";
  std::ofstream(file) << "x";
  std::ofstream(dir.path() / "outside.txt") << "x";
  const std::vector<fs::path> roots = {dir.path() / "ws"};
  std::set<std::string> installed = {"code", "zed"};
  auto exists = [&](std::string_view id) { return installed.count(std::string(id)) != 0; };
  std::vector<LaunchRequest> started;
  ProgramLauncher launch = [&](const LaunchRequest& request) -> Status {
    started.push_back(request);
    return {};
  };

  auto by_default = open_path_in_editor(file.string(), roots, std::string(""), exists, launch);
  ASSERT_TRUE(by_default.ok()) << by_default.error();
  EXPECT_EQ(by_default->id, "code");
  auto chosen = open_path_in_editor(" " + file.string(), roots, std::string("zed"), exists, launch);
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
      // Nothing outside the open workspace, however it is reached.
      {(dir.path() / "outside.txt").string(), std::string("code"), std::string(kEditorOutsideWorkspace)},
      {(dir.path() / "ws" / ".." / "outside.txt").string(), std::nullopt, std::string(kEditorOutsideWorkspace)},
      {"/etc/passwd", std::nullopt, std::string(kEditorOutsideWorkspace)},
      {(dir.path() / "ws" / "out.txt").string(), std::nullopt, std::string(kEditorOutsideWorkspace)},
  };
  fs::create_symlink(dir.path() / "outside.txt", dir.path() / "ws" / "out.txt");
  for (const Case& c : cases) {
    auto opened = open_path_in_editor(c.path, roots, c.editor, exists, launch);
    ASSERT_FALSE(opened.ok()) << c.error;
    EXPECT_EQ(opened.error(), c.error);
  }
  installed.clear();
  EXPECT_EQ(open_path_in_editor(file.string(), roots, std::nullopt, exists, launch).error(),
            "No supported IDE was found on this machine.");
  ProgramLauncher failing = [](const LaunchRequest&) -> Status { return Err("Permission denied"); };
  installed = {"zed"};
  EXPECT_EQ(open_path_in_editor(file.string(), roots, std::nullopt, exists, failing).error(), "Permission denied");
  EXPECT_EQ(started.size(), 2u);
}

}  // namespace
}  // namespace quorvex::system
