#include "app/workspace_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "registry/app_registry.h"
#include "registry/window_routing.h"
#include "registry/host_turn_dispatch.h"
#include "shell/app.h"
#include "testing/headless_test_app.h"
#include "testing/temp_dir.h"

namespace quorvex::app {
namespace {

namespace fs = std::filesystem;

class WorkspaceWindow : public ::testing::Test {
 protected:
  WorkspaceWindow() {
    app_->state().manage(registry_);
    fs::create_directories(folder());
  }

  fs::path folder() const { return dir_.path() / "project"; }
  std::vector<shell::EventMessage> events() { return test_app_.events(); }
  std::optional<fs::path> registered_root(const std::string& label) {
    auto windows = registry_->lock_windows();
    EXPECT_TRUE(windows.ok());
    auto found = (*windows)->find(label);
    if (found == (*windows)->end()) return fs::path("<no entry>");
    return found->second.workspace_root;
  }

  std::size_t entry_count() {
    auto windows = registry_->lock_windows();
    EXPECT_TRUE(windows.ok());
    return (*windows)->size();
  }

  testing::TempDir dir_;
  quorvex::testing::HeadlessTestApp test_app_;
  platform::HeadlessBackend* headless_ = &test_app_.backend();
  shell::App* app_ = &test_app_.app();
  std::shared_ptr<registry::AppRegistry> registry_ = std::make_shared<registry::AppRegistry>();
};

TEST_F(WorkspaceWindow, OpensAFocusedWindowAttachedToTheCanonicalRoot) {
  const fs::path link = dir_.path() / "link";
  fs::create_directory_symlink(folder(), link);
  const std::string root = fs::canonical(folder()).string();

  auto opened = open_workspace_window(*app_, link.string());
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(opened->attached.root_path, root);
  EXPECT_TRUE(opened->attached.active);

  const std::string& label = opened->label;
  ASSERT_EQ(label.size(), 42u);
  EXPECT_EQ(label.rfind("workspace-", 0), 0u);
  EXPECT_EQ(label.find_first_not_of("0123456789abcdef", 10), std::string::npos) << label;

  auto window = headless_->window(label);
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->focused);
  EXPECT_TRUE(window->config.visible);
  EXPECT_EQ(window->config.title, "Quorvex");
  EXPECT_EQ(window->config.page, "index.html");
  EXPECT_EQ(window->config.width, 1100);
  EXPECT_EQ(window->config.height, 780);
  EXPECT_EQ(window->config.min_width, 720);
  EXPECT_EQ(window->config.min_height, 480);
  EXPECT_EQ(window->config.background, (shell::Rgba{0x0B, 0x0B, 0x0A, 0xFF}));
  EXPECT_NE(window->page_script.find(label), std::string::npos);  // the bridge carries the label

  EXPECT_EQ(registered_root(label), fs::path(root));

  auto sent = events();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].event, "vantor://open-workspace");
  EXPECT_EQ(sent[0].target, "");  // to every window
  EXPECT_EQ(sent[0].payload, (Json{{"active", true}, {"rootPath", root}, {"windowLabel", label}}));
}

TEST_F(WorkspaceWindow, EachOpeningMakesItsOwnWindowAndTakesTheFocus) {
  auto first = open_workspace_window(*app_, folder().string());
  auto second = open_workspace_window(*app_, folder().string());
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_NE(first->label, second->label);
  EXPECT_EQ(app_->window_labels(), (std::vector<std::string>{first->label, second->label}));
  EXPECT_EQ(headless_->is_focused(first->label).value(), false);
  EXPECT_EQ(headless_->is_focused(second->label).value(), true);
  EXPECT_EQ(registered_root(first->label), registered_root(second->label));
  EXPECT_EQ(events().size(), 2u);
}

TEST_F(WorkspaceWindow, RefusesFoldersThatCannotBeWorkspaces) {
  std::ofstream(dir_.path() / "file.txt") << "x";
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {(dir_.path() / "missing").string(), "Workspace folder does not exist."},
      {(dir_.path() / "file.txt").string(), "Workspace root must be a folder."},
      {"/", "Open a project folder \u2014 the filesystem root cannot be a Quorvex workspace."},
  };
  for (const auto& c : cases) {
    auto opened = open_workspace_window(*app_, c.path);
    ASSERT_FALSE(opened.ok()) << c.path;
    EXPECT_EQ(opened.error(), c.error);
  }
  EXPECT_TRUE(app_->window_labels().empty());
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(entry_count(), 0u);
}

TEST_F(WorkspaceWindow, ClosingTheWindowDropsItsRegistryEntryAndItsHostTurnReadiness) {
  auto dispatch = std::make_shared<turn::HostTurnDispatch>(turn::new_host_turn_dispatch());
  app_->state().manage(dispatch);
  std::string label;
  std::optional<fs::path> root_while_open;
  bool ready_while_open = false;
  app_->set_setup_hook([&](shell::App& app) -> Status {
    auto opened = open_workspace_window(app, folder().string());
    if (!opened.ok()) return Err(opened.error());
    label = opened->label;
    root_while_open = registered_root(label);
    registry::mark_host_turn_ready(dispatch->routing(), label, folder().string());
    ready_while_open = registry::is_host_turn_ready(dispatch->routing(), label);
    // The last window closing ends the run.
    return headless_->close_window(label);
  });
  EXPECT_EQ(app_->run({}), 0);
  EXPECT_EQ(root_while_open, fs::canonical(folder()));
  EXPECT_FALSE(label.empty());
  EXPECT_EQ(entry_count(), 0u);
  EXPECT_TRUE(ready_while_open);
  EXPECT_FALSE(registry::is_host_turn_ready(dispatch->routing(), label));
}

}  // namespace
}  // namespace quorvex::app
